{"name": "v7/post_process_stack/v7_after_effect"}

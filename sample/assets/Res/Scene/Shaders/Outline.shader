{"name": "v7/post_process_stack/outline"}

{"name": "v7/Shadow"}

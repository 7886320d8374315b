{"name": "v7/ShadowDepth"}

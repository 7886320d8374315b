{"name": "v7/Projector/Shadow"}

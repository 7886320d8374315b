{"name": "KXW/ImageGray"}

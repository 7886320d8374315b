#pragma once
// Standalone Asio for the transport's sockets.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

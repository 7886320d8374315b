#pragma once
// Standalone Asio for the transport's sockets.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
// ThreadSanitizer cannot model Asio's extra memory fences around handler calls
// (GCC warns on each); the scheduler's own locks already order that memory.
#if defined(__SANITIZE_THREAD__) && !defined(ASIO_DISABLE_FENCED_BLOCK)
#define ASIO_DISABLE_FENCED_BLOCK
#endif
#include <asio.hpp>

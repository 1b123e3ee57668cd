#pragma once
// Frame captures: an X8R8G8B8 back buffer written as an RGB PNG.
#include <cstdint>

namespace host {

bool WriteFramePng(const char* path, const uint32_t* pixels, int width, int height, int pitchBytes);

}  // namespace host

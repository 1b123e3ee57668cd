#include "platform/d3d8/raster/raster_settings.h"

#include "platform/d3d8/raster/raster_threads.h"
#include "platform/d3d8/raster/span_path.h"

namespace raster {

void CheckRasterSettings()
{
    // Each is read once per process and ends it on a bad value.
    RasterThreadsFromEnvironment();
    SpanPathFromEnvironment();
}

}  // namespace raster

// Loads arbitrary bytes as an archive file, then reads them as a compiled script's tokens.
#include <cstdint>
#include <cstring>

#include "archive/gfs.h"
#include "foundation/random.h"
#include "script/script_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptManager* manager = [] {
        Random::Init();
        return new ScriptManager;
    }();
    // An empty block would stand for one of unknown size, the whole block.
    if (size == 0 || size > GFS::kBlockSize) {
        return 0;
    }
    if (GFS::Prepare(GFS::kModeLoad, false, false, false) != 1) {
        return 0;
    }
    std::memcpy(GFS::Block(), data, size);
    GFS::SetLoadedSize(static_cast<uint32_t>(size));
    if (GFS::Process() == 1) {
        ScriptLayer layer;
        manager->SerializeLayer(&layer);
        DeleteLayerTokens(&layer);
    }
    if (GFS::IsActive()) {
        GFS::Destroy(true);
    }
    return 0;
}

/*
 * Holds the table of every texture with its file name, size and painter, and draws and writes any
 * of them on request. Callers get the whole table from TextureSpecs, or a single row from
 * FindTextureSpec by name. WriteTexture makes a blank image of the row's size, has its painter
 * draw into it, and saves it as a TGA in the given directory. Each failure is reported on stderr
 * with the file name, and no file is left for a failed paint.
 */
#include "tools/texture_set.h"

#include <cstdio>
#include <strings.h>

#include "tools/tga_file.h"

namespace {

// The one list of the set's files: the build reads the names of these rows (one a line) to
// paint each texture, and a test holds the pack script to them.
const TextureSpec kTextures[] = {
    {"Centre.tga", 128, 128, PaintCentre},
    {"Cross.tga", 128, 128, PaintCross},
    {"Controls.tga", 512, 512, PaintControls},
    {"Player.tga", 64, 64, PaintPlayer},
    {"Highlight.tga", 64, 64, PaintHighlight},
    {"Surround.tga", 64, 64, PaintSurround},
    {"Surface1.TGA", 64, 64, PaintSurface},
    {"Spinner1.tga", 512, 512, PaintSpinner},
    {"SmallLogo.tga", 256, 64, PaintSmallLogo},
    {"LargeLogo.TGA", 1024, 512, PaintLargeLogo},
    {"Background1.tga", 1024, 1024, PaintBackground1},
    {"Background2.tga", 1024, 1024, PaintBackground2},
    {"Background3.tga", 1024, 1024, PaintBackground3},
    {"Background4.tga", 1024, 1024, PaintBackground4},
    {"Background5.tga", 1024, 1024, PaintBackground5},
    {"Background6.tga", 1024, 1024, PaintBackground6},
    {"Pickup_S.tga", 64, 64, PaintPickupDeath},
    {"Pickup_M.tga", 64, 64, PaintPickupEnergy},
    {"Pickup_FA.tga", 64, 64, PaintPickupSpeedUp},
    {"Pickup_SL.tga", 64, 64, PaintPickupSlowDown},
    {"Pickup_E.tga", 64, 64, PaintPickupSpawner},
    {"Pickup_T.tga", 64, 64, PaintPickupThinner},
    {"Pickup_W.tga", 64, 64, PaintPickupFattener},
    {"Pickup_P.tga", 64, 64, PaintPickupPoints},
    {"glow1.tga", 64, 64, PaintGlow},
    {"Font.tga", 512, 512, PaintFontSheet},
    {"Thornquillery.tga", 512, 512, PaintMakerLogo},
};

}  // namespace

const TextureSpec* TextureSpecs(int* count)
{
    *count = static_cast<int>(sizeof kTextures / sizeof kTextures[0]);
    return kTextures;
}

const TextureSpec* FindTextureSpec(const char* fileName)
{
    for (const TextureSpec& spec : kTextures) {
        // Matching ignores ASCII case, so "surface1.tga" finds "Surface1.TGA"; the first matching
        // row is returned.
        if (strcasecmp(spec.fileName, fileName) == 0) {
            return &spec;
        }
    }
    return nullptr;
}

bool WriteTexture(const TextureSpec& spec, const TextureFonts& fonts, const char* directory)
{
    Image image;
    // Transparent white, so that filtering at alpha edges of light shapes stays light.
    if (!image.Create(spec.width, spec.height, Colour{1.0f, 1.0f, 1.0f, 0.0f})) {
        std::fprintf(stderr, "%s: out of memory\n", spec.fileName);
        return false;
    }
    // Painters return false when they cannot finish, for example when a font they need is missing.
    if (!spec.paint(image, fonts)) {
        std::fprintf(stderr, "%s: could not be painted\n", spec.fileName);
        return false;
    }
    char path[1024];
    // snprintf returns the untruncated length, so a result at or above the buffer size means the
    // path was cut short.
    if (std::snprintf(path, sizeof path, "%s/%s", directory, spec.fileName) >= static_cast<int>(sizeof path)) {
        std::fprintf(stderr, "%s: path too long\n", spec.fileName);
        return false;
    }
    if (!WriteTga(image, path)) {
        std::fprintf(stderr, "%s: could not be written\n", path);
        return false;
    }
    return true;
}

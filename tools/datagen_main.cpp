// Builds the game's data files from code:
//   quorvex_datagen texture OUT_DIR REGULAR.ttf BOLD.ttf NAME...   textures as TGA files
//   quorvex_datagen sounds OUT_DIR                                the samples as WAV files
//   quorvex_datagen track NAME OUT.wav                            one music track as WAV
// Ends with a non-zero code when anything could not be made.
#include <cstdio>
#include <cstring>

#include "tools/font_face.h"
#include "tools/music.h"
#include "tools/sound_effects.h"
#include "tools/texture_set.h"

namespace {

// Prints the three accepted command forms to stderr and returns 2, which separates a malformed
// command line from a failed build (those paths return 1).
int Usage()
{
    std::fprintf(stderr, "usage: quorvex_datagen texture OUT_DIR REGULAR.ttf BOLD.ttf NAME...\n"
                         "       quorvex_datagen sounds OUT_DIR\n"
                         "       quorvex_datagen track NAME OUT.wav\n");
    return 2;
}

int MakeTextures(int argc, char** argv)
{
    // At least one texture name must follow the output directory and the two font paths, so argc
    // must be 6 or more.
    if (argc < 6) {
        return Usage();
    }
    FontFace regular;
    FontFace bold;
    // Both faces must load before any texture is made, because every painter receives them
    // together through TextureFonts.
    if (!regular.Load(argv[3]) || !bold.Load(argv[4])) {
        std::fprintf(stderr, "quorvex_datagen: cannot read the fonts %s and %s\n", argv[3], argv[4]);
        return 1;
    }
    const TextureFonts fonts{&regular, &bold};
    // Names are handled in the order given, and the first unknown name or failed write ends the
    // run with 1; textures written before that point stay on disk.
    for (int i = 5; i < argc; ++i) {
        const TextureSpec* spec = FindTextureSpec(argv[i]);
        if (spec == nullptr) {
            std::fprintf(stderr, "quorvex_datagen: no texture is called %s\n", argv[i]);
            return 1;
        }
        if (!WriteTexture(*spec, fonts, argv[2])) {
            return 1;
        }
    }
    return 0;
}

int MakeSounds(int argc, char** argv)
{
    if (argc != 3) {
        return Usage();
    }
    int count = 0;
    // SoundEffectSpecs reports its length through count. Every sample goes to the same directory,
    // and the run stops at the first write that fails.
    const SoundEffectSpec* specs = SoundEffectSpecs(&count);
    for (int i = 0; i < count; ++i) {
        if (!WriteSoundEffect(specs[i], argv[2])) {
            return 1;
        }
    }
    return 0;
}

int MakeTrack(int argc, char** argv)
{
    if (argc != 4) {
        return Usage();
    }
    const TrackSpec* spec = FindTrackSpec(argv[2]);
    if (spec == nullptr) {
        std::fprintf(stderr, "quorvex_datagen: no track is called %s\n", argv[2]);
        return 1;
    }
    if (!WriteTrackWav(*spec, argv[3])) {
        std::fprintf(stderr, "quorvex_datagen: could not write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // With no subcommand, and also for any word other than the three recognised ones below, the
    // usage text is printed and 2 is returned.
    if (argc < 2) {
        return Usage();
    }
    if (std::strcmp(argv[1], "texture") == 0) {
        return MakeTextures(argc, argv);
    }
    if (std::strcmp(argv[1], "sounds") == 0) {
        return MakeSounds(argc, argv);
    }
    if (std::strcmp(argv[1], "track") == 0) {
        return MakeTrack(argc, argv);
    }
    return Usage();
}

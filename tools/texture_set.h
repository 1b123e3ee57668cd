#pragma once
// The game's textures: every picture the game finds by file name, drawn from code.
#include "tools/font_face.h"
#include "tools/image.h"

struct TextureFonts {
    const FontFace* regular = nullptr;
    const FontFace* bold = nullptr;
};

typedef bool (*TexturePainter)(Image& image, const TextureFonts& fonts);

struct TextureSpec {
    const char* fileName;
    int width;
    int height;
    TexturePainter paint;
};

// Every texture of the set, in the order the pack lists them.
const TextureSpec* TextureSpecs(int* count);
const TextureSpec* FindTextureSpec(const char* fileName);

// Paints one texture and writes it as a TGA file into directory.
bool WriteTexture(const TextureSpec& spec, const TextureFonts& fonts, const char* directory);

// The painters, grouped by the files that hold them.
bool PaintCentre(Image& image, const TextureFonts& fonts);
bool PaintCross(Image& image, const TextureFonts& fonts);
bool PaintPlayer(Image& image, const TextureFonts& fonts);
bool PaintHighlight(Image& image, const TextureFonts& fonts);
bool PaintSurround(Image& image, const TextureFonts& fonts);
bool PaintSurface(Image& image, const TextureFonts& fonts);
bool PaintSpinner(Image& image, const TextureFonts& fonts);
bool PaintGlow(Image& image, const TextureFonts& fonts);

bool PaintPickupDeath(Image& image, const TextureFonts& fonts);
bool PaintPickupEnergy(Image& image, const TextureFonts& fonts);
bool PaintPickupSpeedUp(Image& image, const TextureFonts& fonts);
bool PaintPickupSlowDown(Image& image, const TextureFonts& fonts);
bool PaintPickupSpawner(Image& image, const TextureFonts& fonts);
bool PaintPickupThinner(Image& image, const TextureFonts& fonts);
bool PaintPickupFattener(Image& image, const TextureFonts& fonts);
bool PaintPickupPoints(Image& image, const TextureFonts& fonts);

bool PaintMakerLogo(Image& image, const TextureFonts& fonts);
bool PaintLargeLogo(Image& image, const TextureFonts& fonts);
bool PaintSmallLogo(Image& image, const TextureFonts& fonts);

bool PaintBackground1(Image& image, const TextureFonts& fonts);
bool PaintBackground2(Image& image, const TextureFonts& fonts);
bool PaintBackground3(Image& image, const TextureFonts& fonts);
bool PaintBackground4(Image& image, const TextureFonts& fonts);
bool PaintBackground5(Image& image, const TextureFonts& fonts);
bool PaintBackground6(Image& image, const TextureFonts& fonts);

bool PaintControls(Image& image, const TextureFonts& fonts);
bool PaintFontSheet(Image& image, const TextureFonts& fonts);

// The engine the scene and game benchmarks draw with: headless, on an 800 x 600 software device
// with a depth buffer, with the material and scene managers joined.
#pragma once

class GameEngine;
class MaterialClass;

struct BenchEngine {
    GameEngine* engine = nullptr;
    MaterialClass* font = nullptr;  // a 16 x 16 glyph grid, not yet given to the scene manager
};

// Works in its own folder under the temporary directory (settings there too), so that runs leave
// nothing in the tree. Blank materials are made and the current camera updated once.
BenchEngine CreateBenchEngine(const char* folderName);

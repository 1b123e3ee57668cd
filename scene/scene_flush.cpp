// Drawing the three batches and the scene's share of the frame: world triangles, then overlay
// triangles, then overlay lines, each in queue order and in runs of one material.
#include <cmath>

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "foundation/frame_clock.h"
#include "scene/material_access.h"
#include "scene/scene_manager.h"

namespace {

void CountPrimitives(uint32_t count)
{
    if (g_gameEngine != nullptr) {
        g_gameEngine->primitivesDrawn += count;
    }
}

// Draws a batch in runs of equal material reference, one draw call per run.
// keepDepth: the overlay writes no depth, whatever the run's material asks for.
template <typename Vertex>
void DrawRuns(IDirect3DDevice8* device, const Vertex* vertices, MaterialClass* const* materials, uint32_t count,
              bool keepDepth)
{
    uint32_t first = 0;
    while (first < count) {
        MaterialClass* material = materials[first];
        uint32_t end = first + 1;
        while (end < count && materials[end] == material) {
            ++end;
        }
        ApplySceneMaterial(material);
        if (keepDepth) {
            device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        }
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, end - first, &vertices[first * 3], sizeof(Vertex));
        first = end;
    }
}

// Quicksort of entries first..last by key, smallest first, with the middle entry as pivot.
// Indices are signed so that no step wraps below first or above last.
template <typename KeyOf, typename Swap>
void QuickSortEntries(int32_t first, int32_t last, KeyOf keyOf, Swap swap)
{
    while (first < last) {
        const float pivot = keyOf(first + (last - first) / 2);
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            while (keyOf(i) < pivot) {
                ++i;
            }
            while (keyOf(j) > pivot) {
                --j;
            }
            if (i <= j) {
                if (i != j) {
                    swap(i, j);
                }
                ++i;
                --j;
            }
        }
        // Recurse into the smaller side, loop on the larger: the depth stays logarithmic.
        if (j - first < last - i) {
            QuickSortEntries(first, j, keyOf, swap);
            first = i;
        } else {
            QuickSortEntries(i, last, keyOf, swap);
            last = j;
        }
    }
}

template <typename T>
void SwapValues(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

}  // namespace

void SceneManager::FlushScreen()
{
    if (screenTriangles == nullptr || screenTriangles->count == 0) {
        return;
    }
    IDirect3DDevice8* device = EngineDevice();
    if (device != nullptr) {
        device->SetVertexShader(kScreenVertexFormat);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        DrawRuns(device, screenTriangles->vertices, screenTriangles->materials, screenTriangles->count, true);
        CountPrimitives(screenTriangles->count);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    screenTriangles->count = 0;
}

void SceneManager::FlushLines()
{
    if (screenLines == nullptr || screenLines->count == 0) {
        return;
    }
    IDirect3DDevice8* device = EngineDevice();
    if (device != nullptr) {
        device->SetVertexShader(kScreenVertexFormat);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetMaterial(&lineMaterial);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->DrawPrimitiveUP(D3DPT_LINELIST, screenLines->count, screenLines->vertices, sizeof(ScreenVertex));
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // The lines changed stage 0 and the device material behind the Material Manager's
        // back: its next material must be applied in full.
        ForgetCurrentMaterial();
    }
    screenLines->count = 0;
}

void SceneManager::SortScreen(uint16_t first, uint16_t last)
{
    if (screenTriangles == nullptr || screenTriangles->count == 0) {
        return;
    }
    const int32_t top = static_cast<int32_t>(screenTriangles->count) - 1;
    ScreenTriangleBatch* batch = screenTriangles;
    QuickSortEntries(
        first, last < top ? last : top, [batch](int32_t i) { return batch->vertices[i * 3].z; },
        [batch](int32_t i, int32_t j) {
            for (int32_t k = 0; k < 3; ++k) {
                SwapValues(batch->vertices[i * 3 + k], batch->vertices[j * 3 + k]);
            }
            SwapValues(batch->materials[i], batch->materials[j]);
        });
}

void SceneManager::FlushWorld()
{
    if (worldTriangles == nullptr || worldTriangles->count == 0) {
        return;
    }
    IDirect3DDevice8* device = EngineDevice();
    if (device != nullptr) {
        device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&Matrix4::kIdentity));
        device->SetVertexShader(kWorldVertexFormat);
        DrawRuns(device, worldTriangles->vertices, worldTriangles->materials, worldTriangles->count, false);
        CountPrimitives(worldTriangles->count);
    }
    worldTriangles->count = 0;
}

void SceneManager::SortWorld(uint16_t first, uint16_t last)
{
    if (worldTriangles == nullptr || worldTriangles->count == 0) {
        return;
    }
    const int32_t top = static_cast<int32_t>(worldTriangles->count) - 1;
    WorldTriangleBatch* batch = worldTriangles;
    QuickSortEntries(
        first, last < top ? last : top, [batch](int32_t i) { return batch->SortKey[i]; },
        [batch](int32_t i, int32_t j) {
            for (int32_t k = 0; k < 3; ++k) {
                SwapValues(batch->vertices[i * 3 + k], batch->vertices[j * 3 + k]);
            }
            SwapValues(batch->SortKey[i], batch->SortKey[j]);
            SwapValues(batch->materials[i], batch->materials[j]);
        });
}

int32_t SceneManager::Frame()
{
    // Find the glow material once.
    if (glowMaterial == nullptr) {
        glowMaterial = FindMaterialByName("glow1.tga");
    }
    // Animate, light and render the instances.
    UpdateAnimations();
    SetInstanceLights();
    const int32_t rendered = RenderInstances();
    if (rendered < 0) {
        // What was queued this frame is dropped rather than drawn twice by the next frame,
        // and the lights start again, so a lasting failure cannot fill the batches.
        if (!instanceFailureLogged) {
            LogWarningLine("Scene Manager: an instance failed to draw (0x%08X); the frame's scene was dropped",
                           static_cast<unsigned>(rendered));
            instanceFailureLogged = true;
        }
        EmptyBatches();
        lightIndex = 0;
        return rendered;
    }
    IDirect3DDevice8* device = EngineDevice();
    // Flush the batches without fog, then turn fog back on.
    if (device != nullptr) {
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    }
    FlushWorld();
    FlushScreen();
    FlushLines();
    lightIndex = 0;
    if (device != nullptr) {
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    }
    // Advance the pulse used for glowing materials.
    const float frameTime = CurrentFrameTime();
    pulsePhase += frameTime * pulseSpeed;
    pulseSine = std::sin(pulsePhase);
    pulseByte = static_cast<uint8_t>(static_cast<int32_t>(pulseSine * 127.0f + 128.0f));
    pulseHalfByte = static_cast<uint8_t>(static_cast<int32_t>(pulseSine * 63.0f + 64.0f));
    return 0;
}

#pragma once
// SceneManager: the engine's one drawing queue. Drawing calls turn their arguments into
// device-ready vertices and append them to fixed batches (overlay triangles, overlay lines,
// world triangles); Frame draws the batches once per frame in a fixed order. The overlay is
// laid out on an 800 x 600 virtual screen and scaled to the back buffer by the engine's view
// scale. The manager also owns the scene's models, instances and animations as children, sets
// point lights and fog, and keeps a glow pulse for users.
#include <cstdint>

#include "foundation/matrix4.h"
#include "foundation/message_manager.h"
#include "foundation/node_list_class.h"
#include "foundation/vector3.h"
#include "platform/d3d8/d3d8.h"
#include "scene/vertex_formats.h"

class MaterialClass;
class ModelClass;
class InstanceClass;
class AnimClass;
class AnimInstance;
class Collider;

// Entries per batch; each count runs from 0 to this.
constexpr uint32_t kSceneBatchSize = 65536;
// Buffers of the formatted text operations.
constexpr int32_t kTextBufferSize = 512;
constexpr int32_t kTextBoxBufferSize = 65536;
constexpr int32_t kTextBoxLineMax = 4095;

// TextFlags bits.
enum TextFlagBits : int32_t {
    kTextFlagDefault = 1,  // no effect on drawing
    kTextFlagBottom = 2,   // y is the bottom of the line
    kTextFlagLeft = 4,     // x is the left end (also whenever neither 8 nor 16 is set)
    kTextFlagCentre = 8,   // centred on x (wins over 16)
    kTextFlagRight = 16,   // x is the right end
};

// Vertices are kept apart from the per-entry data so that a run of entries goes to the device
// as one block of vertices.
struct ScreenTriangleBatch {
    ScreenVertex vertices[kSceneBatchSize * 3];
    MaterialClass* materials[kSceneBatchSize];
    uint32_t count;
};

struct ScreenLineBatch {
    ScreenVertex vertices[kSceneBatchSize * 2];
    uint32_t count;
};

struct WorldTriangleBatch {
    WorldVertex vertices[kSceneBatchSize * 3];
    float SortKey[kSceneBatchSize];  // minus the distance from the reference point to the eye
    MaterialClass* materials[kSceneBatchSize];
    uint32_t count;
};

// The sprite corner table: texture corners for the quad corners top-left, top-right,
// bottom-right, bottom-left, per SpriteUVMode.
struct SpriteCornerUV {
    float u, v;
};
constexpr int32_t kSpriteUVModeCount = 4;

class SceneManager : public NodeListClass {
public:
    SceneManager();
    ~SceneManager() override;

    // Text state.
    void SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetTextColourARGB(uint32_t argb) { textColour = argb; }
    MaterialClass* SetFont(MaterialClass* font);
    MaterialClass* SetFontByName(const char* name);
    void SetTextFlags(int32_t flags);
    double GetTextWidth(float size, float scale, const char* text, bool skipSpaces) const;

    // Text. The formatted forms take a printf format; text from outside (names, scripts,
    // typed input) goes through the literal forms, never as a format.
    void DrawText(float x, float y, float size, const char* format, ...) QUORVEX_PRINTF(5, 6);
    void DrawTextScaled(float x, float y, float size, float scaleX, const char* format, ...) QUORVEX_PRINTF(6, 7);
    void DrawTextBox(float x, float y, float size, float boxWidth, float scaleX, const char* format, ...)
        QUORVEX_PRINTF(7, 8);
    void DrawTextLiteral(float x, float y, float size, const char* text);
    void DrawTextScaledLiteral(float x, float y, float size, float scaleX, const char* text);
    void DrawTextBoxLiteral(float x, float y, float size, float boxWidth, float scaleX, const char* text);

    // Sprites and shapes; each queues one quad into screenTriangles.
    void DrawSprite(float x, float y, float depth, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                    int32_t SpriteUVMode, float width);
    void DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* m, uint8_t r, uint8_t g,
                        uint8_t b, uint8_t a, int32_t SpriteUVMode);
    void DrawRotatedSprite(float cx, float cy, float depth, MaterialClass* m, float dirX, float dirY, uint8_t r,
                           uint8_t g, uint8_t b, uint8_t a, float width);
    void DrawThickLine(float x1, float y1, float x2, float y2, float thickness, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a, bool additive);
    void DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool additive);
    void DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Lines; each queues into screenLines.
    void DrawLine(float x1, float y1, float x2, float y2, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void DrawRectOutline(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Raw batch access: vertices already in pixels with their own z, rhw, colour and UVs.
    void AddScreenQuad(const ScreenVertex* p0, const ScreenVertex* p1, const ScreenVertex* p2, const ScreenVertex* p3,
                       MaterialClass* m);
    void AddScreenTriangle(const ScreenVertex* p0, const ScreenVertex* p1, const ScreenVertex* p2, MaterialClass* m);
    void AddScreenLine(const ScreenVertex* p0, const ScreenVertex* p1);

    // Overlay flushes and order.
    void FlushScreen();
    void FlushLines();
    void SortScreen(uint16_t first, uint16_t last);

    // Children.
    void DestroyAll();
    ModelClass* NewModel();
    InstanceClass* NewInstance(ModelClass* model);
    void DeleteInstance(InstanceClass* inst);
    AnimClass* NewAnim(int32_t frameCount);
    void DeleteAnim(AnimClass* anim);
    AnimInstance* NewAnimInstance(AnimClass* anim);
    void DeleteAnimInstance(AnimInstance* ai);

    // Around device loss.
    void ReleaseModelDeviceObjects();
    void RestoreModelDeviceObjects();

    // Models, loaded from 3DS files (model names compare without regard to letter case).
    ModelClass* LoadModel(const char* fileName, float scale, bool collidable, float smoothAngleDeg);
    ModelClass* FindModel(const char* name) const;
    // A world point on the 800 x 600 virtual screen; false without a camera, behind it or off
    // the screen.
    bool WorldToScreen(const Vector3* position, float* outX, float* outY) const;
    void SetLoadOffset(float x, float y, float z);
    // What refers to a model or an instance about to go lets go of it.
    void ForgetModel(ModelClass* model);
    void ForgetInstance(InstanceClass* inst);

    // Colliders attach themselves; a sweep detaches those not attached again since the last.
    void AttachCollider(Collider* c);
    void DetachCollider(Collider* c);
    void SweepColliders();

    // World batch (world coordinates).
    void AddWorldTriangle(WorldVertex* p0, WorldVertex* p1, WorldVertex* p2, MaterialClass* m, const Matrix4* world);
    // The batch index of the billboard's second triangle, or -1 when it did not fit.
    int32_t AddBillboard(const Vector3* pos, float size, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    int32_t AddBillboardXYZ(float x, float y, float z, float size, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b,
                            uint8_t a);
    void AddBeam(const Vector3* from, const Vector3* to, float width, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b,
                 uint8_t a);
    void AddBeamXYZ(float x1, float y1, float z1, float x2, float y2, float z2, float width, MaterialClass* m,
                    uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void FlushWorld();
    void SortWorld(uint16_t first, uint16_t last);

    // Lights (device lights 0 up to the device's MaxActiveLights).
    void AddLight(const D3DLIGHT8* light);
    int32_t AddPointLight(float x, float y, float z, float r, float g, float b, float range);
    void SetPointLight(uint32_t index, float x, float y, float z, float r, float g, float b, float range);
    void DisableAllLights();

    // Fog; FogMode is a D3DFOGMODE (0 none, 1 exp, 2 exp squared, 3 linear).
    void SetFog(int32_t r, int32_t g, int32_t b, int32_t FogMode, float start, float end);

    // The scene's share of the frame: 0, or the negative result of an instance that failed.
    int32_t Frame();

    // Text state.
    MaterialClass* currentFont;
    uint32_t textColour;
    float OverlayDepth;  // set by callers before they draw text, rectangles and lines
    int32_t fixedAdvance;
    int32_t textBoxOffset;
    int32_t TextFlags;
    float spaceAdvance;

    SpriteCornerUV spriteUVTable[kSpriteUVModeCount][4];
    D3DMATERIAL8 lineMaterial;

    // Batches (allocated with the manager, never reallocated).
    ScreenTriangleBatch* screenTriangles;
    ScreenLineBatch* screenLines;
    WorldTriangleBatch* worldTriangles;

    // Children, lights, fog and the glow pulse.
    int32_t modelCount;
    int32_t instanceCount;
    int32_t animCount;
    int32_t animInstanceCount;
    uint32_t lightIndex;
    MaterialClass* glowMaterial;
    int32_t fogRed;
    int32_t fogGreen;
    int32_t fogBlue;
    uint32_t fogColour;  // also the frame's clear colour; the game writes it directly too
    float pulseSpeed;
    float pulsePhase;
    float pulseSine;
    uint8_t pulseByte;
    uint8_t pulseHalfByte;

    // Model loading: the offset added to loaded vertices, and the "Model" block's settings.
    Vector3 loadOffset = {0.0f, 0.0f, 0.0f};
    uint8_t pendingCollidable = 0;
    float pendingScale = 1.0f;
    float pendingSmoothAngle = 50.0f;
    ModelClass* currentModel = nullptr;

    // Colliders, newest first.
    Collider* colliderList = nullptr;
    int32_t attachCount = 0;

    // True when the batches could be allocated; without them every queue call drops its work.
    bool HasBatches() const
    {
        return screenTriangles != nullptr && screenLines != nullptr && worldTriangles != nullptr;
    }

private:
    void DrawGlyphRun(float x, float y, float size, float scaleX, const char* text, int32_t length);
    void QueueQuad(const ScreenVertex corners[4], MaterialClass* m);
    void QueueRect(float x, float y, float w, float h, uint32_t colour, MaterialClass* m);
    uint32_t MaxLights() const;
    void SetPointLightAt(uint32_t index, float x, float y, float z, float r, float g, float b, float range);
    void EmptyBatches();
    // The model side of the frame: animation and model lights.
    void UpdateAnimations();
    void SetInstanceLights();

    bool instanceFailureLogged;

protected:
    // Draws every instance with the device itself; the first negative result, or 0.
    virtual int32_t RenderInstances();
};

extern SceneManager* g_sceneManager;

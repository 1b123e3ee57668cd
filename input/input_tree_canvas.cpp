/*
 * Implements the tree view's canvas. Hit tests are forwarded to the global Input Manager's mouse,
 * and drawing calls to the installed InputDrawing. Each test is false when the manager or its
 * mouse is missing, and each drawing call does nothing when no drawing is installed.
 */
#include "input/input_tree_canvas.h"

#include "input/input_drawing.h"
#include "input/input_manager.h"
#include "input/mouse.h"

bool InputTreeCanvas::MouseInRect(float x, float y, float w, float h)
{
    return g_inputManager != nullptr && g_inputManager->mouse != nullptr && g_inputManager->mouse->IsInRect(x, y, w, h);
}

bool InputTreeCanvas::MouseDoubleClicked()
{
    // Only the first entry of the mouse's doubleClicked is read.
    return g_inputManager != nullptr && g_inputManager->mouse != nullptr &&
           g_inputManager->mouse->doubleClicked[0] != 0;
}

void InputTreeCanvas::SetOverlayDepth(float depth)
{
    // The drawing is looked up on every call, so one installed or removed later takes effect at
    // once.
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->SetOverlayDepth(depth);
    }
}

void InputTreeCanvas::DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                               bool additive)
{
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->DrawRect(x, y, w, h, r, g, b, a, additive);
    }
}

void InputTreeCanvas::SetTextFlags(int32_t flags)
{
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->SetTextFlags(flags);
    }
}

void InputTreeCanvas::SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->SetTextColour(r, g, b, a);
    }
}

void InputTreeCanvas::DrawText(float x, float y, float size, const char* text)
{
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->DrawText(x, y, size, text);
    }
}

void InputTreeCanvas::DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material,
                                     uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t uvMode)
{
    if (InputDrawing* drawing = GetInputDrawing()) {
        drawing->DrawSpriteRect(x, y, depth, w, h, material, r, g, b, a, uvMode);
    }
}

// Token layers, their archive form and their text dump.
#include <cstdio>
#include <new>
#include <string>

#include "archive/gfs.h"
#include "archive/safe_file.h"
#include "foundation/message_manager.h"
#include "script/script_manager.h"

// Token layers are lists of tokens. NewToken appends to the current layer and DeleteToken unlinks
// from it, so callers aim them by changing which layer is current. PushLayer saves the current
// layer on a linked stack of SavedLayer entries and makes another layer current; PopLayer, which
// can empty that layer first, goes back, and layerDepth counts the saved entries. SerializeLayer
// follows the direction of the active GFS archive: on save it writes a count and then each token,
// and on load it empties the layer and rebuilds it from that count. DumpText writes a layer as
// plain text, with one statement per line.
QuibClass* ScriptManager::NewToken()
{
    QuibClass* token = new (std::nothrow) QuibClass;  // "QuibClass"
    if (token != nullptr) {
        AppendToken(currentLayer, token);
    }
    return token;
}

void ScriptManager::DeleteToken(QuibClass* token)
{
    if (token == nullptr) {
        return;
    }
    UnlinkToken(currentLayer, token);
    delete token;
}

void ScriptManager::RemoveDoubleSeparators()
{
    QuibClass* token = currentLayer->first;
    while (token != nullptr) {
        // The next token is taken before the delete, because DeleteToken frees this one; for three
        // separators A, B, C in a row, A and B are deleted and C stays.
        QuibClass* next = token->next;
        if (token->kind == kTokenSeparator && next != nullptr && next->kind == kTokenSeparator) {
            DeleteToken(token);
        }
        token = next;
    }
}

void ScriptManager::ClearLayer(ScriptLayer* layer)
{
    if (layer == nullptr) {
        return;
    }
    // The current layer is pointed at the given layer only for this call and then set back, so the
    // caller's current layer is unchanged.
    ScriptLayer* previous = currentLayer;
    currentLayer = layer;
    DeleteLayerTokens(currentLayer);
    currentLayer = previous;
}

void ScriptManager::ClearCurrentLayer()
{
    DeleteLayerTokens(currentLayer);
}

void ScriptManager::SaveCurrentLayer()
{
    // Throws when out of memory: a lost layer would pair every later restore with the wrong one.
    SavedLayer* entry = new SavedLayer{currentLayer, savedLayers};  // "ScriptLayer"
    savedLayers = entry;
    ++layerDepth;
}

bool ScriptManager::RestoreLayer()
{
    if (savedLayers == nullptr) {
        return false;
    }
    SavedLayer* entry = savedLayers;
    // A saved null layer brings back the root layer.
    currentLayer = entry->layer != nullptr ? entry->layer : &rootLayer;
    savedLayers = entry->below;
    delete entry;
    --layerDepth;
    return true;
}

bool ScriptManager::PushLayer(ScriptLayer* layer)
{
    if (layer == nullptr) {
        return false;
    }
    SaveCurrentLayer();
    currentLayer = layer;
    return true;
}

bool ScriptManager::PopLayer(bool clearFirst)
{
    if (clearFirst) {
        DeleteLayerTokens(currentLayer);
    }
    // With nothing saved, RestoreLayer leaves the current layer as it was; the result is true
    // while the current layer is not yet the root.
    RestoreLayer();
    return currentLayer != &rootLayer;
}

bool ScriptManager::SerializeLayer(ScriptLayer* layer)
{
    if (layer == nullptr || !GFS::IsActive()) {
        return false;
    }
    if (GFS::IsSaving()) {
        uint32_t count = layer->count;
        // The count comes first in the archive, and a load reads it back before any token.
        GFS::Serialize(&count, 4, 0.0f);
        for (QuibClass* token = layer->first; token != nullptr && GFS::IsActive(); token = token->next) {
            token->Serialize();
        }
        return GFS::IsActive();
    }
    // A load replaces the layer's tokens and does not add to them.
    DeleteLayerTokens(layer);
    uint32_t count = 0;
    GFS::Serialize(&count, 4, 0.0f);
    // Each token takes at least 21 bytes, which bounds a count read from the file.
    constexpr uint32_t kSmallestToken = 21;
    // For example, 100 bytes left allow at most 4 tokens (100 / 21), so a larger count is refused
    // before anything is allocated.
    if (!GFS::IsActive() || count > GFS::RemainingData() / kSmallestToken) {
        if (GFS::IsActive()) {
            LogWarningLine("GFS : Script token count %u runs past the archive data", count);
            GFS::Destroy(true);
        }
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        QuibClass* token = new (std::nothrow) QuibClass;
        if (token == nullptr) {
            LogWarningLine("GFS : Script tokens do not fit in memory");
            // Tokens read so far stay in the layer; LoadCompiledInto deletes them when this
            // returns false.
            return false;
        }
        AppendToken(layer, token);
        if (!token->Serialize()) {
            return false;
        }
    }
    return true;
}

bool ScriptManager::DumpText(ScriptLayer* layer, const char* fileName)
{
    if (layer == nullptr || layer->first == nullptr) {
        // An empty layer counts as success, and no file is written.
        return true;  // nothing to write
    }
    if (fileName == nullptr) {
        return false;
    }
    std::string text;
    char number[64];
    for (QuibClass* token = layer->first; token != nullptr; token = token->next) {
        DataClass& value = token->value;
        switch (token->kind) {
        case kTokenString:
        case kTokenKeyword:
        case kTokenIdentifier:
        case kTokenOperator: {
            const char* own = value.TextOrNull();  // a damaged file may hold no text here
            text += own != nullptr ? own : "";
            text += ' ';
            break;
        }
        case kTokenInt:
            // A value whose stored type does not match the token kind prints as 0.
            std::snprintf(number, sizeof number, "%d ", value.type == kDataInt ? value.value.i : 0);
            text += number;
            break;
        case kTokenFloat:
            std::snprintf(number, sizeof number, "%f ",
                          value.type == kDataFloat ? static_cast<double>(value.value.f) : 0.0);
            text += number;
            break;
        case kTokenBool:
            text += value.type == kDataBool && value.value.b != 0 ? "true " : "false ";
            break;
        // Each separator starts a new line in the dump.
        case kTokenSeparator:
            text += "\n ";
            break;
        default:
            break;
        }
    }
    return SaveFileReplacing(fileName, text.data(), text.size(), "w");
}

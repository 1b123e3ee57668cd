/*
 * Serializes tokens and maintains the doubly linked token layers and the variable tree. The layer
 * functions keep first, last and count in step with the next and previous links. MoveLayerTokens
 * splices whole chains without copying tokens. DeleteLayerTokens and DeleteVariableList free every
 * node they walk.
 */
#include "script/quib.h"

#include <cstring>

#include "archive/gfs.h"

bool QuibClass::Serialize()
{
    // The value goes first, then code and kind at four bytes each, so a load must read them back
    // in that same order.
    if (!value.Serialize()) {
        return false;
    }
    GFS::Serialize(&code, 4, 0.0f);
    GFS::Serialize(&kind, 4, 0.0f);
    return GFS::IsActive();
}

bool QuibClass::TokenIs(const char* text, int wantedKind) const
{
    const char* own = value.TextOrNull();
    if (text == nullptr || own == nullptr || std::strcmp(own, text) != 0) {
        return false;
    }
    // A kind of -1 matches any kind, so the default call compares the text only.
    return wantedKind == -1 || kind == wantedKind;
}

void AppendToken(ScriptLayer* layer, QuibClass* token)
{
    token->next = nullptr;
    token->previous = layer->last;
    if (layer->last != nullptr) {
        layer->last->next = token;
    } else {
        layer->first = token;
    }
    layer->last = token;
    ++layer->count;
}

void UnlinkToken(ScriptLayer* layer, QuibClass* token)
{
    if (token->previous != nullptr) {
        token->previous->next = token->next;
    } else {
        layer->first = token->next;
    }
    if (token->next != nullptr) {
        token->next->previous = token->previous;
    } else {
        layer->last = token->previous;
    }
    token->next = token->previous = nullptr;
    // Count is unsigned; this guard keeps it from wrapping past zero.
    if (layer->count > 0) {
        --layer->count;
    }
}

void DeleteLayerTokens(ScriptLayer* layer)
{
    QuibClass* token = layer->first;
    while (token != nullptr) {
        // Next is read before the delete, because the token's links cannot be read once it is
        // freed.
        QuibClass* next = token->next;
        delete token;  // "QuibClass"
        token = next;
    }
    layer->first = layer->last = nullptr;
    layer->count = 0;
}

void MoveLayerTokens(ScriptLayer* from, ScriptLayer* to)
{
    if (from->first == nullptr) {
        return;
    }
    // Links from's first token behind to's last, so the whole chain joins in one step and keeps
    // its order.
    from->first->previous = to->last;
    if (to->last != nullptr) {
        to->last->next = from->first;
    } else {
        to->first = from->first;
    }
    to->last = from->last;
    to->count += from->count;
    from->first = from->last = nullptr;
    from->count = 0;
}

void DeleteVariableList(StructNode* first)
{
    while (first != nullptr) {
        StructNode* next = first->next;
        // Members are freed depth first, before the node that owns them.
        DeleteVariableList(first->firstMember);
        delete first;  // "StructNode"
        first = next;
    }
}

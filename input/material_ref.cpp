#include "input/material_ref.h"

#include "foundation/strings.h"

void MaterialRef::Set(MaterialClass* material)
{
    material_ = material;
    name_[0] = '\0';
    InputDrawing* drawing = GetInputDrawing();
    if (material != nullptr && drawing != nullptr && drawing->IsLiveMaterial(material)) {
        StrCopyN(name_, drawing->MaterialName(material), kNameSize);
    }
}

void MaterialRef::Clear()
{
    material_ = nullptr;
    name_[0] = '\0';
}

MaterialClass* MaterialRef::Get()
{
    InputDrawing* drawing = GetInputDrawing();
    if (drawing == nullptr || (material_ == nullptr && name_[0] == '\0')) {
        return nullptr;
    }
    if (material_ != nullptr && drawing->IsLiveMaterial(material_)) {
        // The same address may have been given to another material since.
        const char* liveName = drawing->MaterialName(material_);
        if (name_[0] == '\0' || (liveName != nullptr && StrEqual(liveName, name_))) {
            return material_;
        }
    }
    // The name stays, so a material that comes back later is found again.
    material_ = name_[0] != '\0' ? drawing->FindMaterial(name_) : nullptr;
    return material_;
}

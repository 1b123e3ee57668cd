#pragma once
// The scene fixture with a "Textures" data path, TGA textures and 3DS files written into the
// working directory (where models are read from), and a log that shows every priority.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/path_record.h"
#include "foundation/message_manager.h"
#include "scene/models/anim_class.h"
#include "scene/models/collider.h"
#include "scene/models/group_class.h"
#include "scene/models/instance_class.h"
#include "scene/models/light_class.h"
#include "scene/models/model_class.h"
#include "tests/materials/materials_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/chunk_writer_3ds.h"

namespace models_test {

class ModelsFixture : public scene_test::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        std::filesystem::create_directories(root_ / "textures");
        engine_->AddPath("textures", kPathTextures, "Textures");
        g_messageManager->SetPriority(8);
        g_messageManager->ForgetProblems();
    }

    void WriteTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b, int16_t side = 4) const
    {
        const std::vector<uint8_t> tga = materials_test::MakeTga(
            side, side, 24,
            std::vector<materials_test::Rgba>(static_cast<size_t>(side) * static_cast<size_t>(side), {r, g, b, 255}));
        chunks_3ds::WriteFile((root_ / "textures" / name).string(), tga);
    }

    void WriteModel(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        chunks_3ds::WriteFile((root_ / name).string(), bytes);
    }

    ModelClass* Load(const std::string& name, float scale = 1.0f, bool collidable = true)
    {
        return scene_->LoadModel(name.c_str(), scale, collidable, 50.0f);
    }

    std::string Problem() const { return g_messageManager->FirstProblem(); }
};

// The children of a model of one type, in child order.
template <typename T>
std::vector<T*> ChildrenOf(const ModelClass* model, TypeId type)
{
    std::vector<T*> out;
    for (NodeClass* n = model->FindChildByType(type); n != nullptr; n = model->FindChildByType(type, n)) {
        out.push_back(static_cast<T*>(n));
    }
    return out;
}

// A model built by hand: one group holding the given triangles (three points each).
inline ModelClass* HandModel(SceneManager* scene, const std::vector<Vector3>& points, bool collidable = true)
{
    ModelClass* model = scene->NewModel();
    GroupClass* group = model->AddGroup(static_cast<uint16_t>(points.size()), nullptr);
    for (size_t i = 0; i < points.size(); ++i) {
        group->vertices[i].x = points[i].x;
        group->vertices[i].y = points[i].y;
        group->vertices[i].z = points[i].z;
    }
    model->ComputeBounds();
    model->BuildCollisionPlanes(true);
    model->collidable = collidable ? 1 : 0;
    return model;
}

}  // namespace models_test

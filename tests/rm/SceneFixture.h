// A scene as the application sets it up: white background, the camera at (0, 0, -81) looking
// along +z, an offscreen 350 x 350 device and a viewport with its back plane at 500.
#pragma once

#include "RmTestSupport.h"
#include "support/TestGraphics.h"

struct SceneFixture : ::testing::Test {
    std::shared_ptr<rm::RM> factory = rm::RM::Create(TestGraphics());
    std::shared_ptr<rm::Frame> scene = factory->CreateFrame(nullptr);
    std::shared_ptr<rm::Frame> camera = factory->CreateFrame(scene);
    std::shared_ptr<rm::Device> device;
    std::shared_ptr<rm::Viewport> viewport;

    void SetUp() override
    {
        scene->SetSceneBackground(0xFFFFFF);
        ASSERT_EQ(camera->SetPosition(scene, 0, 0, -81), rm::OK);
        QString error;
        device = factory->CreateOffscreenDevice(350, 350, &error);
        ASSERT_NE(device, nullptr) << error.toStdString();
        viewport = factory->CreateViewport(device, camera, 0, 0, 350, 350);
        ASSERT_NE(viewport, nullptr);
        ASSERT_EQ(viewport->SetBack(500.0f), rm::OK);
    }

    // One frame as the render host draws it; the picture read back.
    QImage RenderOnce()
    {
        EXPECT_EQ(viewport->Clear(), rm::OK);
        EXPECT_EQ(viewport->Render(scene), rm::OK);
        EXPECT_EQ(device->Update(), rm::OK);
        return device->Image();
    }
};

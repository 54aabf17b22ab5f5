// The owners of GL names: one free per name, none from a moved-from or emptied owner; and with
// the real context, the names a renderer made are gone once their objects are.
#include "SceneFixture.h"

#include "platform/rm/GlContext.h"
#include "platform/rm/GlObject.h"

#include <map>
#include <utility>
#include <vector>

using namespace rm;

namespace {

// Names freed by the counting owners, with how often.
std::map<GLuint, int> g_freed;

GlObject Counted(GLuint name)
{
    return {nullptr, name, [](QOpenGLFunctions_3_3_Core*, GLuint n) { ++g_freed[n]; }};
}

TEST(GlObject, FreesItsNameOnceWhateverMovesIt)
{
    g_freed.clear();
    {
        GlObject a = Counted(7);
        GlObject b = std::move(a); // a holds nothing now
        EXPECT_FALSE(a);
        EXPECT_EQ(b.Id(), 7u);
        GlObject c;
        c = std::move(b);
        std::vector<GlObject> held;
        held.push_back(std::move(c));
        held.reserve(100); // moved again inside the vector
        EXPECT_TRUE(g_freed.empty());
    }
    EXPECT_EQ(g_freed, (std::map<GLuint, int>{{7, 1}}));

    // Given another name, an owner frees its old one at once; Reset frees; Abandon forgets.
    g_freed.clear();
    GlObject a = Counted(1);
    a = Counted(2);
    EXPECT_EQ(g_freed, (std::map<GLuint, int>{{1, 1}}));
    a = std::move(a); // to itself: keeps its name
    EXPECT_EQ(a.Id(), 2u);
    a.Reset();
    a.Reset();
    GlObject d = Counted(3);
    d.Abandon();
    EXPECT_EQ(g_freed, (std::map<GLuint, int>{{1, 1}, {2, 1}}));
    GlObject empty; // name 0 is no object: never freed
    empty = Counted(0);
    empty.Reset();
    EXPECT_EQ(g_freed.count(0), 0u);
}

using GlObjects = SceneFixture;

TEST_F(GlObjects, RealNamesLiveAsLongAsTheirLastOwner)
{
    GlContext* context = TestGraphics()->Context();
    ASSERT_NE(context, nullptr);
    auto& gl = context->Gl();
    GlObject buffer = GlObject::Buffer(gl), array = GlObject::VertexArray(gl), texture = GlObject::Texture(gl);
    // A name becomes an object when first bound.
    gl.glBindVertexArray(array.Id());
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer.Id());
    gl.glBindTexture(GL_TEXTURE_2D, texture.Id());
    gl.glBindVertexArray(0);
    const GLuint b = buffer.Id(), v = array.Id(), t = texture.Id();
    {
        GlObject moved = std::move(buffer);
        GlObject movedArray = std::move(array);
        GlObject movedTexture = std::move(texture);
        EXPECT_TRUE(gl.glIsBuffer(b) && gl.glIsVertexArray(v) && gl.glIsTexture(t));
    }
    EXPECT_FALSE(gl.glIsBuffer(b));
    EXPECT_FALSE(gl.glIsVertexArray(v));
    EXPECT_FALSE(gl.glIsTexture(t));
}

TEST_F(GlObjects, ARendererFreesTheBuffersOfVisualsThatAreGone)
{
    GlContext* context = TestGraphics()->Context();
    ASSERT_NE(context, nullptr);
    auto& gl = context->Gl();
    const auto names = [&] {
        std::vector<GLuint> out;
        for (GLuint n = 1; n < 4096; ++n)
            if (gl.glIsBuffer(n) || gl.glIsVertexArray(n))
                out.push_back(n * 2 + (gl.glIsBuffer(n) ? 1 : 0));
        return out;
    };
    RenderOnce();
    const std::vector<GLuint> before = names();
    auto quad = MakeQuad(10, 0, 0xFFFF0000, RENDER_UNLITFLAT);
    scene->AddVisual(quad);
    RenderOnce();
    EXPECT_GT(names().size(), before.size()); // its buffer and vertex array
    scene->DeleteVisual(quad);
    quad.reset();
    RenderOnce();
    EXPECT_EQ(names(), before);
}

} // namespace

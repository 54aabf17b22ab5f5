// Owners of OpenGL object names (buffers, vertex arrays, textures): each frees its name once,
// when it goes or is given another, and a moved-from owner holds nothing and frees nothing.
// They are made and dropped with the context current, as every GL call is.
#pragma once

#include <QOpenGLFunctions_3_3_Core>
#include <utility>

namespace rm {

class GlObject {
public:
    // How a name of one kind is freed.
    using FreeFn = void (*)(QOpenGLFunctions_3_3_Core* gl, GLuint name);

    GlObject() = default;
    GlObject(QOpenGLFunctions_3_3_Core* gl, GLuint name, FreeFn free) : m_gl(gl), m_name(name), m_free(free) {}
    ~GlObject() { Reset(); }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    GlObject(GlObject&& other) noexcept
        : m_gl(other.m_gl), m_name(std::exchange(other.m_name, 0u)), m_free(other.m_free)
    {
    }
    GlObject& operator=(GlObject&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_gl = other.m_gl;
            m_free = other.m_free;
            m_name = std::exchange(other.m_name, 0u);
        }
        return *this;
    }

    GLuint Id() const { return m_name; }
    explicit operator bool() const { return m_name != 0; }
    // Frees the name now (nothing when there is none).
    void Reset()
    {
        if (m_name && m_free)
            m_free(m_gl, m_name);
        m_name = 0;
    }
    // Forgets the name without freeing it: for when the context that made it is gone already.
    void Abandon() { m_name = 0; }

    static GlObject Buffer(QOpenGLFunctions_3_3_Core& gl)
    {
        GLuint name = 0;
        gl.glGenBuffers(1, &name);
        return {&gl, name, [](QOpenGLFunctions_3_3_Core* f, GLuint n) { f->glDeleteBuffers(1, &n); }};
    }
    static GlObject VertexArray(QOpenGLFunctions_3_3_Core& gl)
    {
        GLuint name = 0;
        gl.glGenVertexArrays(1, &name);
        return {&gl, name, [](QOpenGLFunctions_3_3_Core* f, GLuint n) { f->glDeleteVertexArrays(1, &n); }};
    }
    static GlObject Texture(QOpenGLFunctions_3_3_Core& gl)
    {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        return {&gl, name, [](QOpenGLFunctions_3_3_Core* f, GLuint n) { f->glDeleteTextures(1, &n); }};
    }

private:
    QOpenGLFunctions_3_3_Core* m_gl = nullptr;
    GLuint m_name = 0;
    FreeFn m_free = nullptr;
};

} // namespace rm

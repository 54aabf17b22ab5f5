#include "files/MeshPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Drawn at twice the size and scaled down: the edges come out smooth.
constexpr int kOversample = 2;
// The model fills this share of the picture's longer side.
constexpr float kFill = 0.92f;
// The view: turned 30 degrees about y, then tipped 25 degrees about x, so the front, a side and
// the top show (left-handed, y up, the viewer looks along +z).
constexpr float kYaw = 0.5235988f;
constexpr float kPitch = 0.4363323f;
constexpr QRgb kPlainColour = 0xFFC8C8C8u;

struct ViewPoint {
    float x, y, z; // picture pixels (y down) and depth (larger is farther)
    bool finite;
};

ViewPoint Turn(const Vector& p)
{
    const float cy = std::cos(kYaw), sy = std::sin(kYaw), cp = std::cos(kPitch), sp = std::sin(kPitch);
    const float x1 = p.x * cy - p.z * sy;
    const float z1 = p.x * sy + p.z * cy;
    // Tipped so the top comes towards the viewer: (0, 1, 0) gets a negative depth.
    const float y2 = p.y * cp + z1 * sp;
    const float z2 = -p.y * sp + z1 * cp;
    const bool finite = std::isfinite(x1) && std::isfinite(y2) && std::isfinite(z2);
    return { x1, -y2, z2, finite };
}

QRgb FaceColour(const MeshImage& mesh, std::size_t face)
{
    const MaterialRecord* m = mesh.FaceMaterial(face);
    return m ? qRgb(m->red, m->green, m->blue) : kPlainColour;
}

QRgb Shade(QRgb colour, float light)
{
    const auto channel = [light](int c) { return std::clamp(int(float(c) * light + 0.5f), 0, 255); };
    return qRgba(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)), 255);
}

class Canvas {
public:
    Canvas(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_depth(std::size_t(width) * std::size_t(height), std::numeric_limits<float>::infinity())
        , m_image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(Qt::transparent);
    }

    // One triangle, z-buffered; pixel centres at half pixels.
    void Triangle(const ViewPoint& a, const ViewPoint& b, const ViewPoint& c, QRgb colour)
    {
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (!(std::abs(area) > 1e-12f))
            return; // edge-on or degenerate
        // Clamped before they become whole numbers (the points lie in the picture when framed).
        const auto column = [this](float v) { return int(std::clamp(v, 0.0f, float(m_width - 1))); };
        const auto row = [this](float v) { return int(std::clamp(v, 0.0f, float(m_height - 1))); };
        const int x0 = column(std::floor(std::min({ a.x, b.x, c.x })));
        const int x1 = column(std::ceil(std::max({ a.x, b.x, c.x })));
        const int y0 = row(std::floor(std::min({ a.y, b.y, c.y })));
        const int y1 = row(std::ceil(std::max({ a.y, b.y, c.y })));
        const float inv = 1.0f / area;
        for (int y = y0; y <= y1; ++y) {
            const float py = float(y) + 0.5f;
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            float* depth = m_depth.data() + std::size_t(y) * std::size_t(m_width);
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f;
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
                const float wc = 1.0f - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0)
                    continue;
                const float z = wa * a.z + wb * b.z + wc * c.z;
                if (z < depth[x]) {
                    depth[x] = z;
                    line[x] = colour;
                }
            }
        }
    }

    // A point as a small square, in front of nothing in particular.
    void Dot(const ViewPoint& p, int radius, QRgb colour)
    {
        const int cx = int(std::clamp(p.x, 0.0f, float(m_width - 1)));
        const int cy = int(std::clamp(p.y, 0.0f, float(m_height - 1)));
        for (int y = std::max(0, cy - radius); y <= std::min(m_height - 1, cy + radius); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = std::max(0, cx - radius); x <= std::min(m_width - 1, cx + radius); ++x)
                line[x] = colour;
        }
    }

    QImage Take() { return std::move(m_image); }

private:
    int m_width, m_height;
    std::vector<float> m_depth;
    QImage m_image;
};

} // namespace

QImage DrawMeshPicture(const MeshImage& mesh, int size)
{
    if (size < 1)
        return {};
    std::vector<ViewPoint> points;
    points.reserve(mesh.vertices.size());
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const MeshVertex& vertex : mesh.vertices) {
        points.push_back(Turn(vertex.position));
        const ViewPoint& p = points.back();
        if (!p.finite)
            continue;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (!(minX <= maxX))
        return {}; // no finite point at all

    // Framed: the longer side of the model's outline fills the longer side of the picture. Worked
    // in double: the outline of floats near their largest overflows a float.
    const double spanX = double(maxX) - double(minX), spanY = double(maxY) - double(minY);
    const double span = std::max(spanX, spanY);
    const int big = size * kOversample;
    const bool extent = span > 0;
    const double scale = extent ? double(big) * kFill / span : 1.0;
    // A lone point (or points all in one place) gets the whole square.
    const int width = extent ? std::clamp(int(std::ceil(spanX * scale / kFill)), kOversample, big) : big;
    const int height = extent ? std::clamp(int(std::ceil(spanY * scale / kFill)), kOversample, big) : big;
    const double centreX = (double(minX) + double(maxX)) / 2, centreY = (double(minY) + double(maxY)) / 2;
    for (ViewPoint& p : points) {
        p.x = float((double(p.x) - centreX) * scale + width / 2.0);
        p.y = float((double(p.y) - centreY) * scale + height / 2.0);
    }

    Canvas canvas(width, height);
    if (mesh.faces.empty()) {
        for (const ViewPoint& p : points) {
            if (p.finite)
                canvas.Dot(p, kOversample, 0xFF202020u);
        }
    }
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const FaceList::Face face = mesh.faces[f];
        if (face.size() < 3)
            continue;
        const QRgb colour = FaceColour(mesh, f);
        for (std::size_t i = 2; i < face.size(); ++i) {
            const std::uint32_t ia = face[0], ib = face[i - 1], ic = face[i];
            if (ia >= points.size() || ib >= points.size() || ic >= points.size())
                continue;
            const ViewPoint& a = points[ia];
            const ViewPoint& b = points[ib];
            const ViewPoint& c = points[ic];
            if (!a.finite || !b.finite || !c.finite)
                continue;
            // Flat shading with the light at the viewer (both sides lit: windings differ between
            // files); the picture's y points down, so the normal's y is turned back.
            const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = (double(b.z) - a.z) * scale;
            const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = (double(c.z) - a.z) * scale;
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            // The light comes from the upper left, in front.
            const double lx = -0.35, ly = -0.45, lz = -0.82;
            const double facing = std::abs(nx * lx + ny * ly + nz * lz) / length;
            const float lit = length > 0 && std::isfinite(facing) ? float(std::min(facing, 1.0)) : 1.0f;
            canvas.Triangle(a, b, c, Shade(colour, 0.3f + 0.7f * lit));
        }
    }
    QImage picture = canvas.Take();
    return picture.scaled(std::max(1, width / kOversample), std::max(1, height / kOversample), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
}

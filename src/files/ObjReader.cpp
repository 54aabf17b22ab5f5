#include "files/ObjReader.h"

#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/MappedFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <set>
#include <thread>
#include <future>
#include <atomic>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// A list of an entry per point that the reader keeps for itself: in huge pages when it is large
// (each small page of fresh memory costs more than the parsing that fills it).
using PointList = std::vector<std::uint32_t, xfile::LargeArrayAllocator<std::uint32_t>>;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The common decimals ("-12.5", "0.000001", "1e-3") of up to 19 digits with a power of ten the
// double can hold exactly: the double of digits and power is then correctly rounded (one exact
// operation), and so is its float unless the double lies halfway between two floats. Null for
// anything else (and then std::from_chars decides).
const char* QuickFloat(const char* p, const char* end, float& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t digits = 0;
    int count = 0, exponent = 0;
    const char* start = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++count)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    const bool whole = p != start;
    bool fraction = false;
    if (p < end && *p == '.') {
        const char* first = ++p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++count)
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
        exponent = -static_cast<int>(p - first);
        fraction = p != first;
    }
    if ((!whole && !fraction) || count > 19)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        p += (p < end && (*p == '-' || *p == '+'));
        int e = 0;
        const char* first = p;
        for (; p < end && *p >= '0' && *p <= '9' && e < 1000; ++p)
            e = e * 10 + (*p - '0');
        if (p == first)
            return nullptr;
        exponent += down ? -e : e;
    }
    if ((p < end && !IsSpace(*p)) || digits > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22)
        return nullptr;
    double d = static_cast<double>(digits);
    d = exponent < 0 ? d / kPowers[-exponent] : d * kPowers[exponent];
    // Halfway between two floats: the 29 bits below a float's fraction are exactly 1000...0.
    if ((std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFFu) == 0x10000000u)
        return nullptr;
    const float f = static_cast<float>(d);
    if (!std::isfinite(f) || (f == 0.0f && digits != 0))
        return nullptr;
    value = negative ? -f : f;
    return p;
}

// One statement of the file: its words, read left to right. A '#' that starts a word ends it.
class Words {
public:
    explicit Words(std::string_view line) : m_at(line.data()), m_end(line.data() + line.size()) {}

    bool AtEnd()
    {
        while (m_at < m_end && IsSpace(*m_at))
            ++m_at;
        return m_at == m_end || *m_at == '#';
    }
    std::string_view Next()
    {
        if (AtEnd())
            return {};
        const char* first = m_at;
        while (m_at < m_end && !IsSpace(*m_at))
            ++m_at;
        return {first, static_cast<std::size_t>(m_at - first)};
    }
    // The rest of the statement, spaces around it taken off (names may hold spaces).
    std::string_view Rest()
    {
        if (AtEnd())
            return {};
        const char* last = m_end;
        while (last > m_at && IsSpace(last[-1]))
            --last;
        std::string_view rest(m_at, static_cast<std::size_t>(last - m_at));
        m_at = m_end;
        return rest;
    }
    // A number; false when the next word is none (or no finite one). An absent word is not read.
    enum class Got { Number, None, Bad };
    Got Number(float& value)
    {
        if (AtEnd())
            return Got::None;
        const char* first = m_at;
        if (*first == '+')
            ++first;
        if (const char* end = QuickFloat(first, m_end, value)) {
            m_at = end;
            return Got::Number;
        }
        auto [end, error] = std::from_chars(first, m_end, value);
        if (error == std::errc::result_out_of_range) {
            // Too small for a float is 0; too large is a fault.
            double wide = 0;
            const auto [wideEnd, wideError] = std::from_chars(first, m_end, wide);
            if (wideError == std::errc() && std::fabs(wide) < 1.0) {
                value = std::signbit(wide) ? -0.0f : 0.0f;
                error = std::errc();
                end = wideEnd;
            }
        }
        if (error != std::errc() || (end < m_end && !IsSpace(*end)) || !std::isfinite(value)) {
            Next();
            return Got::Bad;
        }
        m_at = end;
        return Got::Number;
    }

private:
    const char* m_at;
    const char* m_end;
};

// Where the bytes of a file read a piece at a time come from: More gives back the bytes before
// `keepFrom` (they are not read again) and returns the new end of the readable bytes, no further
// than before when the file ends there or came up short.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual const char* More(const char* keepFrom) = 0;
};

// The logical lines of a text: a backslash at the end of a line joins the next to it. The text is
// either all there, or readable up to `loaded` and brought in by `source` as the lines go on.
class Lines {
public:
    // From `first` to `last` (offsets; all of the text without them): the statements of a part
    // of it, which starts and ends at the start of a line.
    explicit Lines(std::string_view bytes, ByteSource* source = nullptr, const char* loaded = nullptr,
                   std::size_t first = 0, std::size_t last = std::string_view::npos)
        : m_data(bytes.data()), m_end(bytes.data() + std::min(last, bytes.size())), m_at(m_data + first),
          m_loaded(source ? std::min(loaded, bytes.data() + bytes.size()) : bytes.data() + bytes.size()),
          m_source(source), m_fileEnd(bytes.data() + bytes.size())
    {
    }
    // Goes on past the end of the part, to the end of the text.
    void ReadOn() { m_end = m_fileEnd; }

    // The next statement and the number of its first line; false at the end.
    bool Next(std::string_view& line, std::size_t& number)
    {
        if (m_at >= m_end)
            return false;
        number = m_line + 1;
        const char* const first = m_at;
        bool joined = false;
        while (m_at < m_end) {
            const char* start = m_at;
            const char* newline = FindNewline(start, first);
            const char* stop = newline ? newline : m_end;
            m_at = newline ? newline + 1 : m_end;
            ++m_line;
            std::string_view piece(start, static_cast<std::size_t>(stop - start));
            std::size_t kept = piece.size();
            while (kept > 0 && IsSpace(piece[kept - 1]))
                --kept;
            const bool goesOn = kept > 0 && piece[kept - 1] == '\\' && m_at < m_end;
            if (!goesOn && !joined) {
                line = piece;
                return true;
            }
            if (!joined)
                m_joined.clear();
            joined = true;
            if (!goesOn) {
                m_joined.append(piece);
                break;
            }
            m_joined.append(piece.substr(0, kept - 1));
            m_joined.push_back(' ');
        }
        line = m_joined;
        return true;
    }
    std::size_t Offset() const { return static_cast<std::size_t>(m_at - m_data); }
    std::size_t Size() const { return static_cast<std::size_t>(m_fileEnd - m_data); }
    std::size_t LinesRead() const { return m_line; }
    // The bytes after the statement read last that are readable without reading more.
    std::string_view Ahead() const { return {m_at, static_cast<std::size_t>(std::max(m_at, m_loaded) - m_at)}; }

private:
    // The first newline from `from` on, reading more of the file where the readable bytes hold
    // none (and keeping those from `keepFrom` on); null when there is none before the end.
    const char* FindNewline(const char* from, const char* keepFrom)
    {
        for (;;) {
            if (const void* newline = std::memchr(from, '\n', static_cast<std::size_t>(m_loaded - from)))
                return static_cast<const char*>(newline);
            if (m_loaded >= m_end)
                return nullptr;
            from = m_loaded;
            const char* more = m_source->More(keepFrom);
            if (more <= m_loaded) {
                m_end = m_fileEnd = m_loaded; // the file came up short: its reader says so
                return nullptr;
            }
            m_loaded = std::min(more, m_fileEnd);
        }
    }

    const char* m_data;
    const char* m_end;
    const char* m_at;
    const char* m_loaded;
    ByteSource* m_source;
    const char* m_fileEnd;
    std::size_t m_line = 0;
    std::string m_joined;
};

std::uint8_t ObjColourByte(float component)
{
    // As the .x import: the float times 255, cut to an integer.
    return static_cast<std::uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

Vector Newell(const MeshImage& mesh, FaceList::Face face)
{
    Vector normal{};
    for (std::size_t c = 0; c < face.size(); ++c) {
        const Vector& p = mesh.vertices[face[c]].position;
        const Vector& q = mesh.vertices[face[(c + 1) % face.size()]].position;
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return VectorLength(normal) > 0.0 ? Normalize(normal) : Vector{0, 0, 1};
}

bool SameVector(const Vector& a, const Vector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Asks for huge pages for the untouched room of a large array about to be filled: the first touch
// of each small page of fresh memory costs more than the parsing that fills it (on a virtual
// machine many times more), and one 2 MB page replaces hundreds of them. Only a hint.
template <class T>
void AdviseHugePages(const T* data, std::size_t count)
{
#if defined(__linux__)
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + count * sizeof(T)) & ~(kPage - 1);
    if (data && last > first && last - first >= (std::uintptr_t{2} << 20))
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data, (void)count;
#endif
}

// The points' normals as ComputeNormals gives them (each point's the normalised sum of the unit
// normals of the triangles (first, i - 1, i) of its faces, +z where they cancel or there are
// none), summed straight from the faces into the points: no triangle list, no second array.
void NormalsFromFaces(MeshImage& mesh)
{
    std::vector<MeshVertex>& points = mesh.vertices;
    const std::size_t n = points.size();
    for (MeshVertex& p : points)
        p.normal = {};
    for (const FaceList::Face face : mesh.faces) {
        const std::uint32_t a = face[0];
        for (std::size_t i = 2; i < face.size(); ++i) {
            const std::uint32_t b = face[i - 1], c = face[i];
            if (a >= n || b >= n || c >= n)
                continue;
            // CrossProduct and Normalize, written out here so that they are inlined: the edges'
            // products in double, each component rounded once.
            const Vector& pa = points[a].position;
            const Vector& pb = points[b].position;
            const Vector& pc = points[c].position;
            const double ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
            const double vx = pc.x - pb.x, vy = pc.y - pb.y, vz = pc.z - pb.z;
            const Vector cross{static_cast<float>(uy * vz - uz * vy), static_cast<float>(uz * vx - ux * vz),
                               static_cast<float>(ux * vy - uy * vx)};
            const double length = std::sqrt(static_cast<double>(cross.x) * cross.x +
                                            static_cast<double>(cross.y) * cross.y +
                                            static_cast<double>(cross.z) * cross.z);
            // A triangle without area has no direction to give.
            if (!(length > 0.0) || !std::isfinite(length))
                continue;
            const Vector unit{static_cast<float>(cross.x / length), static_cast<float>(cross.y / length),
                              static_cast<float>(cross.z / length)};
            for (const std::uint32_t v : {a, b, c}) {
                Vector& sum = points[v].normal;
                sum.x += unit.x;
                sum.y += unit.y;
                sum.z += unit.z;
            }
        }
    }
    for (MeshVertex& p : points) {
        if (VectorLength(p.normal) < 0.1)
            p.normal = {0.0f, 0.0f, 1.0f};
        p.normal = Normalize(p.normal);
    }
    mesh.hasNormals = true;
}

// One index of a face corner: 1-based from the start, or negative from the end so far. Empty
// (a blank field) gives kNoCornerValue.
enum class IndexRead { Ok, Blank, Bad };
IndexRead ReadIndex(const char*& at, const char* end, std::int64_t& value)
{
    bool negative = false;
    if (at < end && *at == '-') {
        negative = true;
        ++at;
    }
    const char* first = at;
    std::int64_t n = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        n = n * 10 + (*at - '0');
        if (n > 0xFFFFFFFFll)
            return IndexRead::Bad;
        ++at;
    }
    if (at == first)
        return negative ? IndexRead::Bad : IndexRead::Blank;
    value = negative ? -n : n;
    return IndexRead::Ok;
}

// Normals given per corner: `mesh.faceNormals` holds, per face and corner, an index into
// `mesh.cornerNormals` or kNoCornerValue. One per point when every corner of the point agrees
// (the lists are emptied then), else corner normals, each corner that names none given its face's.
void SettleCornerNormals(MeshImage& mesh)
{
    const std::size_t n = mesh.vertices.size();
    const std::vector<Vector>& normals = mesh.cornerNormals;
    PointList first(n, kNoCornerValue);
    bool perPoint = true, missing = false;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const FaceList::Face face = mesh.faces[f];
        const FaceList::Face corners = std::as_const(mesh.faceNormals)[f];
        for (std::size_t i = 0; i < face.size(); ++i) {
            const std::uint32_t v = face[i], k = corners[i];
            if (k == kNoCornerValue)
                missing = true;
            else if (first[v] == kNoCornerValue)
                first[v] = k;
            else if (k != first[v] && !SameVector(normals[k], normals[first[v]]))
                perPoint = false;
        }
    }
    // Computed normals only for what the file leaves without (a point of no face faces +z).
    if (missing)
        NormalsFromFaces(mesh);
    for (std::size_t v = 0; v < n; ++v) {
        if (first[v] != kNoCornerValue)
            mesh.vertices[v].normal = normals[first[v]];
        else if (!missing)
            mesh.vertices[v].normal = {0, 0, 1};
    }
    mesh.hasNormals = true;
    if (perPoint && !missing) {
        mesh.faceNormals = {};
        mesh.cornerNormals = {};
        return;
    }
    // Corners disagree: each corner is lit by its own normal, or its face's where it names none.
    if (!missing)
        return;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        std::uint32_t own = kNoCornerValue;
        for (std::uint32_t& k : mesh.faceNormals[f]) {
            if (k != kNoCornerValue)
                continue;
            if (own == kNoCornerValue) {
                own = static_cast<std::uint32_t>(mesh.cornerNormals.size());
                mesh.cornerNormals.push_back(Newell(mesh, mesh.faces[f]));
            }
            k = own;
        }
    }
}

class ObjParser;

// The later part of a file, read on a thread of its own beside the part before it (from the start
// of a line at `split` on): its parser, and what the two threads share.
struct LaterPart {
    std::size_t split = std::string_view::npos;
    ObjParser* parser = nullptr;
    std::atomic<bool> stop{false};        // the read is over: the later part stops too
    std::atomic<std::size_t> done{0};     // bytes of the later part read so far
    std::function<FileResult()> finish;   // waits for the later part's read and gives its result
};

// The slot of the faces of a later part before its first usemtl: the one in use where the part
// before it ends.
inline constexpr std::uint32_t kSlotBefore = 0xFFFFFFFEu;

class ObjParser {
public:
    ObjParser(const std::string& fileName, const ObjLibraryReader& libraries, MeshImage& mesh,
              std::vector<std::string>& notes)
        : m_fileName(fileName), m_libraries(libraries), m_mesh(mesh), m_notes(notes)
    {
    }

    // Reads the statements of `bytes`, readable up to `loaded` and the rest from `source` (all
    // there without one).
    // With a `later` part, reads up to its start, then joins what the later part's parser read
    // (or, where it gave up, reads on itself).
    FileResult Read(std::string_view bytes, ByteSource* source, const char* loaded, const OpenProgressReport& progress,
                    LaterPart* later = nullptr)
    {
        m_pointBound = bytes.size() / 7 + 1;
        OpenStage stage(&progress, kOpenRead, kOpenParsed, bytes.size());
        const bool split = later && later->split != std::string_view::npos;
        Lines lines(bytes, source, loaded, 0, split ? later->split : std::string_view::npos);
        m_lines = &lines;
        const auto readLines = [&] {
            std::string_view line;
            while (lines.Next(line, m_line)) {
                // Asked every 16 384 lines, with the share of the bytes read (a step the stage asks at).
                const std::size_t done = lines.Offset() + (split ? later->done.load(std::memory_order_relaxed) : 0);
                if ((m_line & 0x3FFF) == 0 && !stage.At(done & ~std::size_t{0x3FFF}))
                    return FileResult::Cancelled();
                if (FileResult r = Statement(line); !r)
                    return r;
            }
            return FileResult::Success();
        };
        FileResult read = readLines();
        if (split) {
            if (!read)
                later->stop = true;
            const FileResult laterRead = later->finish();
            if (!read)
                return read;
            ObjParser& part = *later->parser;
            if (part.m_gaveUp) {
                lines.ReadOn();
                read = readLines();
            } else if (!laterRead) {
                m_line = lines.LinesRead() + part.m_faultLine;
                return Fault(part.m_faultCause);
            } else {
                Join(part, lines.LinesRead());
            }
        }
        m_lines = nullptr;
        return read ? Finish() : read;
    }

    // Reads the statements from `first` (the start of a line) on, for the part before to join
    // (see Read): what depends on the part before is left to the join, or given up.
    FileResult ReadLater(std::string_view bytes, ByteSource* source, const char* loaded, std::size_t first,
                         LaterPart& part)
    {
        m_alone = true;
        m_slot = kSlotBefore;
        m_pointBound = bytes.size() / 7 + 1;
        m_pointsBefore = first / 8 + 1; // the most the part before can hold ("v 0 0 0" lines)
        Lines lines(bytes, source, loaded, first);
        m_lines = &lines;
        std::string_view line;
        while (lines.Next(line, m_line)) {
            if ((m_line & 0x3FFF) == 0) {
                part.done.store(lines.Offset() - first, std::memory_order_relaxed);
                if (part.stop.load(std::memory_order_relaxed))
                    return GiveUp();
            }
            if (FileResult r = Statement(line); !r)
                return r;
        }
        m_lines = nullptr;
        return FileResult::Success();
    }
    // The later part's read stopped short (out of memory): the part before reads it itself.
    void Abandon() { m_gaveUp = true; }

private:
    // How the faces' normals are kept while the file is read (see KeepNormals).
    enum class NormalsKept { None, PerPoint, PerCorner };

    FileResult Fault(const std::string& cause)
    {
        m_faultLine = m_line;
        m_faultCause = cause;
        return FileResult::Failure(m_fileName + " line " + std::to_string(m_line) + ": " + cause);
    }
    // A later part read on its own meets what only the whole read can tell: the reader of the
    // part before reads it itself.
    FileResult GiveUp()
    {
        m_gaveUp = true;
        return FileResult::Failure("read by the part before");
    }

    // An estimate of how many statements of the kind `keyword` (its first, just read, `line`) the
    // rest of the file holds, and of their words: the share of such lines in the bytes ahead that
    // are readable now, over the rest of the file. The room reserved by it is address space only
    // until the lines fill it; more lines than that only cost a larger array.
    struct Estimate {
        std::size_t lines = 0, words = 0;
    };
    Estimate EstimateAhead(std::string_view keyword, std::string_view line) const
    {
        constexpr std::size_t kSample = std::size_t{256} << 10;
        const std::string_view ahead = m_lines->Ahead().substr(0, kSample);
        std::size_t lines = 1, words = WordCount(line) - 1, scanned = 0;
        for (std::size_t at = 0; at < ahead.size();) {
            const std::size_t newline = ahead.find('\n', at);
            if (newline == std::string_view::npos)
                break; // a line cut off by the sample's end is not counted
            const std::string_view next = ahead.substr(at, newline - at);
            if (next.size() > keyword.size() && next.substr(0, keyword.size()) == keyword &&
                IsSpace(next[keyword.size()])) {
                ++lines;
                words += WordCount(next) - 1;
            }
            scanned = at = newline + 1;
        }
        const std::size_t sampled = line.size() + 1 + scanned;
        const double rest = static_cast<double>(m_lines->Size() - m_lines->Offset() + line.size() + 1);
        const double share = static_cast<double>(lines) / static_cast<double>(sampled);
        Estimate e;
        e.lines = static_cast<std::size_t>(rest * share) + 1;
        e.words = static_cast<std::size_t>(static_cast<double>(e.lines) * static_cast<double>(words) /
                                           static_cast<double>(lines)) + 1;
        return e;
    }
    static std::size_t WordCount(std::string_view line)
    {
        Words words(line);
        std::size_t n = 0;
        while (!words.Next().empty())
            ++n;
        return n;
    }

    // Room for the lines of a kind, reserved at the first of them (see EstimateAhead); the large
    // arrays in huge pages. The shortest lines of each kind ("v 0 0 0", "f 1 2 3") bound it.
    void ReserveFor(std::string_view keyword, std::string_view line)
    {
        const Estimate e = EstimateAhead(keyword, line);
        const std::size_t size = m_lines->Size();
        if (keyword == "v") {
            m_mesh.vertices.reserve(std::min(e.lines, size / 8) + m_mesh.vertices.size());
            AdviseHugePages(m_mesh.vertices.data(), m_mesh.vertices.capacity());
        } else if (keyword == "vt") {
            m_values.textureCoords.reserve(std::min(e.lines, size / 6) + m_values.textureCoords.size());
            AdviseHugePages(m_values.textureCoords.data(), m_values.textureCoords.capacity());
        } else if (keyword == "vn") {
            m_values.normals.reserve(std::min(e.lines, size / 10) + m_values.normals.size());
            AdviseHugePages(m_values.normals.data(), m_values.normals.capacity());
        } else {
            const std::size_t faces = std::min(e.lines, size / 8), corners = std::min(e.words, size / 2);
            m_faceReserve = faces;
            m_cornerReserve = corners;
            m_mesh.faces.reserve(faces, corners);
            m_mesh.faceMaterials.reserve(faces);
            AdviseHugePages(m_mesh.faceMaterials.data(), m_mesh.faceMaterials.capacity());
        }
    }

    FileResult Statement(std::string_view line)
    {
        Words words(line);
        const std::string_view keyword = words.Next();
        if (keyword.empty())
            return FileResult::Success();
        if (keyword == "v") {
            if (!m_reservedPoints) {
                m_reservedPoints = true;
                ReserveFor(keyword, line);
            }
            return Point(words);
        }
        if (keyword == "f" || keyword == "fo") {
            if (!m_reservedFaces) {
                m_reservedFaces = true;
                ReserveFor(keyword, line);
            }
            return Face(words);
        }
        if (keyword == "vt") {
            if (!m_reservedUvs) {
                m_reservedUvs = true;
                ReserveFor(keyword, line);
            }
            return TextureCoord(words);
        }
        if (keyword == "vn") {
            if (!m_reservedNormals) {
                m_reservedNormals = true;
                ReserveFor(keyword, line);
            }
            return Normal(words);
        }
        if (keyword == "usemtl") {
            const std::string name(words.Rest());
            const auto [slot, added] = m_slotOfName.emplace(name, static_cast<std::uint32_t>(m_slotNames.size()));
            if (added)
                m_slotNames.push_back(name);
            m_slot = slot->second;
            return FileResult::Success();
        }
        if (keyword == "mtllib")
            return m_alone ? GiveUp() : Library(words.Rest());
        if (keyword == "o" || keyword == "g") {
            if (m_mesh.name.empty() && keyword == "o")
                m_mesh.name = std::string(words.Rest());
            return FileResult::Success();
        }
        if (keyword == "l" || keyword == "p")
            ++m_linesAndPoints;
        else if (keyword == "curv" || keyword == "curv2" || keyword == "surf")
            ++m_freeForms;
        return FileResult::Success(); // s, vp, cstype and the rest: nothing a mesh holds
    }

    FileResult Point(Words& words)
    {
        float xyz[3];
        for (float& c : xyz) {
            const Words::Got got = words.Number(c);
            if (got == Words::Got::Bad)
                return Fault("a point's coordinate is not a number");
            if (got == Words::Got::None)
                return Fault("a point needs three coordinates");
        }
        // A fourth number (w) or three more (a colour some exporters add) are passed over.
        if (m_mesh.vertices.size() + m_pointsBefore >= kNoMaterial - 1)
            return m_alone ? GiveUp() : Fault("more points than a model holds");
        MeshVertex vertex;
        vertex.position = {xyz[0], xyz[1], xyz[2]};
        m_mesh.vertices.push_back(vertex);
        return FileResult::Success();
    }

    FileResult TextureCoord(Words& words)
    {
        std::array<float, 2> uv{0.0f, 0.0f};
        for (std::size_t i = 0; i < 2; ++i) {
            const Words::Got got = words.Number(uv[i]);
            if (got == Words::Got::Bad)
                return Fault("a texture coordinate is not a number");
            if (got == Words::Got::None) {
                if (i == 0)
                    return Fault("a texture coordinate line gives no numbers");
                break; // v is 0 when left out
            }
        }
        m_values.textureCoords.push_back(uv);
        return FileResult::Success();
    }

    FileResult Normal(Words& words)
    {
        float xyz[3];
        for (float& c : xyz) {
            const Words::Got got = words.Number(c);
            if (got == Words::Got::Bad)
                return Fault("a normal's component is not a number");
            if (got == Words::Got::None)
                return Fault("a normal needs three components");
        }
        const Vector normal{xyz[0], xyz[1], xyz[2]};
        m_values.normals.push_back(VectorLength(normal) > 0.0 ? Normalize(normal) : normal);
        return FileResult::Success();
    }

    // An index as a place in a list of `count` so far: negative ones count back from its end;
    // positive ones may name an element given later and are checked at the end.
    FileResult Resolve(std::int64_t index, std::size_t count, const char* what, std::uint32_t& place,
                       std::uint64_t& highest, std::size_t& highestLine)
    {
        if (Forward(index, place, highest, highestLine))
            return FileResult::Success();
        if (index == 0)
            return Fault(std::string("a face names ") + what + " 0 (the first is 1)");
        if (index < 0 && m_alone)
            return GiveUp(); // counts back from an end that the part before moves
        if (index < 0) {
            if (static_cast<std::uint64_t>(-index) > count)
                return Fault(std::string("a face names ") + what + " " + std::to_string(index) + ", but only " +
                             std::to_string(count) + " come before it");
            place = static_cast<std::uint32_t>(static_cast<std::int64_t>(count) + index);
            return FileResult::Success();
        }
        return FileResult::Success();
    }
    // The common case of Resolve, without a result to make: a positive index.
    bool Forward(std::int64_t index, std::uint32_t& place, std::uint64_t& highest, std::size_t& highestLine) const
    {
        if (index <= 0)
            return false;
        place = static_cast<std::uint32_t>(index - 1);
        if (static_cast<std::uint64_t>(index) > highest) {
            highest = static_cast<std::uint64_t>(index);
            highestLine = m_line;
        }
        return true;
    }

    FileResult Face(Words& words)
    {
        m_count = 0;
        bool anyUv = false, anyNormal = false, allNormals = true;
        for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
            const char* at = word.data();
            const char* end = at + word.size();
            std::int64_t index[3] = {0, 0, 0};
            bool given[3] = {false, false, false};
            for (int field = 0; field < 3; ++field) {
                const IndexRead read = ReadIndex(at, end, index[field]);
                if (read == IndexRead::Bad)
                    return Fault("a face corner \"" + std::string(word) + "\" is not v, v/vt, v//vn or v/vt/vn");
                given[field] = read == IndexRead::Ok;
                if (at == end)
                    break;
                if (*at != '/' || field == 2)
                    return Fault("a face corner \"" + std::string(word) + "\" is not v, v/vt, v//vn or v/vt/vn");
                ++at;
            }
            if (!given[0])
                return Fault("a face corner \"" + std::string(word) + "\" names no point");
            std::uint32_t v = 0, t = kNoCornerValue, n = kNoCornerValue;
            if (!Forward(index[0], v, m_highestPoint, m_highestPointLine)) {
                if (FileResult r = Resolve(index[0], m_mesh.vertices.size(), "point", v, m_highestPoint,
                                           m_highestPointLine);
                    !r)
                    return r;
            }
            if (given[1] && !Forward(index[1], t, m_highestUv, m_highestUvLine)) {
                if (FileResult r = Resolve(index[1], m_values.textureCoords.size(), "texture coordinate", t,
                                           m_highestUv, m_highestUvLine);
                    !r)
                    return r;
            }
            if (given[2] && !Forward(index[2], n, m_highestNormal, m_highestNormalLine)) {
                if (FileResult r = Resolve(index[2], m_values.normals.size(), "normal", n, m_highestNormal,
                                           m_highestNormalLine);
                    !r)
                    return r;
            }
            if (m_count == m_corners.size()) {
                const std::size_t room = std::max<std::size_t>(16, m_count * 2);
                m_corners.resize(room);
                m_cornerUvs.resize(room);
                m_cornerNormals.resize(room);
            }
            m_corners[m_count] = v;
            m_cornerUvs[m_count] = t;
            m_cornerNormals[m_count] = n;
            ++m_count;
            anyUv = anyUv || given[1];
            anyNormal = anyNormal || given[2];
            allNormals = allNormals && given[2];
        }
        if (m_count < 3) {
            ++m_shortFaces;
            return FileResult::Success();
        }
        if (anyNormal || m_normals != NormalsKept::None)
            KeepNormals(anyNormal, allNormals);
        if (anyUv)
            KeepTextureCoords();
        const auto corners = m_corners.begin();
        m_mesh.faces.emplace_back(corners, corners + static_cast<std::ptrdiff_t>(m_count));
        if (m_mesh.faces.size() == 1)
            AdviseHugePages(m_mesh.faces[0].data(), m_cornerReserve);
        m_mesh.faceMaterials.push_back(m_slot);
        return FileResult::Success();
    }

    // A list of an entry per point, none kept yet: room for as many as the points are estimated
    // to be (untouched until used).
    void StartPerPoint(PointList& list) const
    {
        list.reserve(std::max(m_mesh.vertices.capacity(), m_mesh.vertices.size()));
        list.assign(m_mesh.vertices.size(), kNoCornerValue);
    }

    // The slot of point v in a per-point list (grown on the way: a face may name points given
    // later), or null for a point past any the file could hold (the read fails at its end then).
    std::uint32_t* PointSlot(PointList& list, std::uint32_t v) const
    {
        if (v >= list.size()) {
            if (v >= m_pointBound)
                return nullptr;
            list.resize(std::max<std::size_t>(v + 1, std::min(list.size() * 2, m_pointBound)), kNoCornerValue);
        }
        return &list[v];
    }

    // The face's texture coordinates: each point keeps its first corner's pair (the values come at
    // the end, a face may name pairs given later); a point whose corners name other pairs is
    // counted once, its pairs compared now or, where one is not read yet, at the end.
    void KeepTextureCoords()
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            const std::uint32_t t = m_cornerUvs[i];
            if (t == kNoCornerValue)
                continue;
            if (m_firstUv.empty())
                StartPerPoint(m_firstUv);
            m_anyUv = true;
            std::uint32_t* first = PointSlot(m_firstUv, m_corners[i]);
            if (!first)
                continue;
            if (*first == kNoCornerValue)
                *first = t;
            else if (t != *first)
                CompareTextureCoords(m_corners[i], *first, t);
        }
    }

    void CompareTextureCoords(std::uint32_t v, std::uint32_t first, std::uint32_t t)
    {
        const auto& known = m_values.textureCoords;
        if (m_alone || std::max(first, t) >= known.size()) { // a later part's pairs are not all its own
            m_laterUvs.push_back({v, t});
            return;
        }
        if (known[t] == known[first])
            return;
        if (m_uvDiffers.size() <= v)
            m_uvDiffers.resize(std::max<std::size_t>(v + 1, m_firstUv.size()), false);
        if (!m_uvDiffers[v]) {
            m_uvDiffers[v] = true;
            ++m_uvSplit;
        }
    }

    // The face's normals. Most files give every corner one and every point one: then a point's
    // first is all there is to keep. The first face that does otherwise (a corner without, a point
    // whose corners name different ones) starts the list per corner, the corners before it
    // written out from what was kept.
    void KeepNormals(bool any, bool all)
    {
        if (m_normals == NormalsKept::None) {
            if (!any)
                return;
            if (m_mesh.faces.empty() && all)
                m_normals = NormalsKept::PerPoint;
            else
                PerCornerFrom(NormalsKept::None);
        }
        if (m_normals == NormalsKept::PerPoint) {
            if (m_firstNormal.empty())
                StartPerPoint(m_firstNormal);
            bool agree = all;
            for (std::size_t i = 0; agree && i < m_count; ++i) {
                std::uint32_t* first = PointSlot(m_firstNormal, m_corners[i]);
                if (first && *first == kNoCornerValue)
                    *first = m_cornerNormals[i];
                else
                    agree = first && *first == m_cornerNormals[i];
            }
            if (agree)
                return;
            PerCornerFrom(NormalsKept::PerPoint);
        }
        const auto normals = m_cornerNormals.begin();
        m_mesh.faceNormals.emplace_back(normals, normals + static_cast<std::ptrdiff_t>(m_count));
    }

    // The per-corner lists of the faces read so far, as they were kept.
    void PerCornerFrom(NormalsKept was)
    {
        FaceList& all = m_mesh.faceNormals;
        all.reserve(std::max(m_faceReserve, m_mesh.faces.size() + 1),
                    std::max(m_cornerReserve, m_mesh.faces.IndexCount() + m_count));
        std::vector<std::uint32_t> corners;
        for (const FaceList::Face face : m_mesh.faces) {
            corners.clear();
            for (const std::uint32_t v : face)
                corners.push_back(was == NormalsKept::PerPoint && v < m_firstNormal.size() ? m_firstNormal[v]
                                                                                           : kNoCornerValue);
            all.emplace_back(corners.begin(), corners.end());
            if (all.size() == 1)
                AdviseHugePages(all[0].data(), std::max(m_cornerReserve, m_mesh.faces.IndexCount()));
        }
        m_normals = NormalsKept::PerCorner;
    }

    // Puts what the parser of the later part read after what this one read, as one read of the
    // whole would have it; `lines`: the lines of this part.
    void Join(ObjParser& later, std::size_t lines)
    {
        MeshImage& part = later.m_mesh;
        JoinNormals(later);
        JoinTextureCoords(later);
        // A list that this part left empty takes the later part's as it is (its pages are made
        // already); else the later part's go after these, into room reserved for them.
        const auto append = [](auto& mine, auto& theirs) {
            if (mine.empty())
                mine = std::move(theirs);
            else
                mine.insert(mine.end(), theirs.begin(), theirs.end());
        };
        append(m_mesh.vertices, part.vertices);
        append(m_values.textureCoords, later.m_values.textureCoords);
        append(m_values.normals, later.m_values.normals);
        // Materials: the later part's names numbered on after these, in the order of first use.
        std::vector<std::uint32_t> slotOf(later.m_slotNames.size());
        for (std::size_t s = 0; s < later.m_slotNames.size(); ++s) {
            const std::string& name = later.m_slotNames[s];
            const auto [slot, added] = m_slotOfName.emplace(name, static_cast<std::uint32_t>(m_slotNames.size()));
            if (added)
                m_slotNames.push_back(name);
            slotOf[s] = slot->second;
        }
        const auto slot = [&](std::uint32_t s) { return s == kSlotBefore ? m_slot : s < slotOf.size() ? slotOf[s] : s; };
        if (m_mesh.faces.empty()) {
            m_mesh.faces = std::move(part.faces);
            m_mesh.faceMaterials = std::move(part.faceMaterials);
            for (std::uint32_t& m : m_mesh.faceMaterials)
                m = slot(m);
        } else {
            m_mesh.faces.reserve(m_mesh.faces.size() + part.faces.size(),
                                 m_mesh.faces.IndexCount() + part.faces.IndexCount());
            for (std::size_t k = 0; k < part.faces.size(); ++k) {
                m_mesh.faces.push_back(part.faces[k]);
                m_mesh.faceMaterials.push_back(slot(part.faceMaterials[k]));
            }
        }
        m_slot = slot(later.m_slot);
        const auto highest = [&](std::uint64_t& mine, std::size_t& line, std::uint64_t theirs, std::size_t theirLine) {
            if (theirs > mine) {
                mine = theirs;
                line = lines + theirLine;
            }
        };
        highest(m_highestPoint, m_highestPointLine, later.m_highestPoint, later.m_highestPointLine);
        highest(m_highestUv, m_highestUvLine, later.m_highestUv, later.m_highestUvLine);
        highest(m_highestNormal, m_highestNormalLine, later.m_highestNormal, later.m_highestNormalLine);
        if (m_mesh.name.empty())
            m_mesh.name = part.name;
        m_shortFaces += later.m_shortFaces;
        m_linesAndPoints += later.m_linesAndPoints;
        m_freeForms += later.m_freeForms;
    }

    // The normals of the later part's faces after these (see KeepNormals for the ways of keeping).
    void JoinNormals(ObjParser& later)
    {
        const FaceList& faces = later.m_mesh.faces;
        if (faces.empty() || (later.m_normals == NormalsKept::None && m_normals == NormalsKept::None))
            return;
        if (later.m_normals == NormalsKept::PerPoint && m_normals == NormalsKept::None && m_mesh.faces.empty()) {
            m_normals = NormalsKept::PerPoint;
            m_firstNormal = later.m_firstNormal;
            return;
        }
        if (later.m_normals == NormalsKept::PerPoint && m_normals == NormalsKept::PerPoint) {
            const PointList& theirs = later.m_firstNormal;
            bool agree = true;
            for (std::size_t v = 0; agree && v < std::min(theirs.size(), m_firstNormal.size()); ++v)
                agree = theirs[v] == kNoCornerValue || m_firstNormal[v] == kNoCornerValue || theirs[v] == m_firstNormal[v];
            if (agree) {
                if (m_firstNormal.size() < theirs.size())
                    m_firstNormal.resize(theirs.size(), kNoCornerValue);
                for (std::size_t v = 0; v < theirs.size(); ++v)
                    if (m_firstNormal[v] == kNoCornerValue)
                        m_firstNormal[v] = theirs[v];
                return;
            }
        }
        if (m_mesh.faces.empty() && later.m_normals == NormalsKept::PerCorner) {
            m_normals = NormalsKept::PerCorner;
            m_mesh.faceNormals = std::move(later.m_mesh.faceNormals);
            return;
        }
        if (m_normals != NormalsKept::PerCorner)
            PerCornerFrom(m_normals);
        std::vector<std::uint32_t> corners;
        for (std::size_t k = 0; k < faces.size(); ++k) {
            if (later.m_normals == NormalsKept::PerCorner) {
                m_mesh.faceNormals.push_back(later.m_mesh.faceNormals[k]);
                continue;
            }
            corners.clear();
            for (const std::uint32_t v : faces[k])
                corners.push_back(later.m_normals == NormalsKept::PerPoint && v < later.m_firstNormal.size()
                                      ? later.m_firstNormal[v]
                                      : kNoCornerValue);
            m_mesh.faceNormals.emplace_back(corners.begin(), corners.end());
        }
    }

    // The later part's first pairs where this part gave a point none, and its other pairs to be
    // compared at the end.
    void JoinTextureCoords(const ObjParser& later)
    {
        if (!later.m_anyUv)
            return;
        m_anyUv = true;
        const PointList& theirs = later.m_firstUv;
        if (m_firstUv.size() < theirs.size())
            m_firstUv.resize(theirs.size(), kNoCornerValue);
        for (std::size_t v = 0; v < theirs.size(); ++v) {
            const std::uint32_t t = theirs[v];
            if (t == kNoCornerValue)
                continue;
            if (m_firstUv[v] == kNoCornerValue)
                m_firstUv[v] = t;
            else if (t != m_firstUv[v])
                m_laterUvs.push_back({static_cast<std::uint32_t>(v), t});
        }
        m_laterUvs.insert(m_laterUvs.end(), later.m_laterUvs.begin(), later.m_laterUvs.end());
    }

    // Each point's first pair; returns how many points have other pairs at other corners.
    std::size_t PutTextureCoords()
    {
        if (!m_anyUv)
            return 0;
        for (const auto& [v, t] : m_laterUvs)
            CompareTextureCoords(v, m_firstUv[v], t);
        const std::size_t n = std::min(m_mesh.vertices.size(), m_firstUv.size());
        for (std::size_t v = 0; v < n; ++v) {
            if (const std::uint32_t t = m_firstUv[v]; t != kNoCornerValue) {
                m_mesh.vertices[v].u = m_values.textureCoords[t][0];
                m_mesh.vertices[v].v = m_values.textureCoords[t][1];
            }
        }
        m_mesh.hasTextureCoords = true;
        return m_uvSplit;
    }

    void PutNormals()
    {
        if (m_normals == NormalsKept::None) {
            NormalsFromFaces(m_mesh);
        } else if (m_normals == NormalsKept::PerCorner) {
            m_mesh.cornerNormals = std::move(m_values.normals);
            SettleCornerNormals(m_mesh);
        } else {
            // A point of no face faces +z.
            for (std::size_t v = 0; v < m_mesh.vertices.size(); ++v) {
                const std::uint32_t k = v < m_firstNormal.size() ? m_firstNormal[v] : kNoCornerValue;
                m_mesh.vertices[v].normal = k != kNoCornerValue ? m_values.normals[k] : Vector{0, 0, 1};
            }
            m_mesh.hasNormals = true;
        }
    }

    // Reads one library once; false when it is not there.
    FileResult ReadLibrary(const std::string& name, bool& found)
    {
        const auto [known, added] = m_librariesRead.emplace(name, false);
        found = known->second;
        if (!added)
            return FileResult::Success();
        FileResult parsed = FileResult::Success();
        found = known->second = m_libraries && m_libraries(name, [&](std::string_view bytes) {
            parsed = ParseMtl(bytes, name, m_materials);
            return parsed;
        }).ok;
        return parsed; // a broken library is a broken file: the failure names the library's line
    }

    FileResult Library(std::string_view names)
    {
        if (names.empty())
            return FileResult::Success();
        // A name may hold spaces: the whole rest first, then word by word.
        bool found = false;
        if (FileResult r = ReadLibrary(std::string(names), found); !r || found)
            return r;
        Words words(names);
        std::vector<std::string> each;
        for (std::string_view word = words.Next(); !word.empty(); word = words.Next())
            each.emplace_back(word);
        if (each.size() == 1)
            each.clear(); // the whole name was that word
        std::vector<std::string> missing;
        for (const std::string& name : each) {
            if (FileResult r = ReadLibrary(name, found); !r)
                return r;
            if (!found)
                missing.push_back(name);
        }
        // None there: told once by the name as written; else the words that are not.
        if (missing.size() == each.size())
            m_missingLibraries.emplace(names);
        else
            m_missingLibraries.insert(missing.begin(), missing.end());
        return FileResult::Success();
    }

    FileResult Finish()
    {
        const auto past = [&](std::uint64_t highest, std::size_t count, std::size_t line, const char* what) {
            m_line = line;
            return Fault(std::string("a face names ") + what + " " + std::to_string(highest) + ", but the file gives " +
                         std::to_string(count));
        };
        if (m_highestPoint > m_mesh.vertices.size())
            return past(m_highestPoint, m_mesh.vertices.size(), m_highestPointLine, "point");
        if (m_highestUv > m_values.textureCoords.size())
            return past(m_highestUv, m_values.textureCoords.size(), m_highestUvLine, "texture coordinate");
        if (m_highestNormal > m_values.normals.size())
            return past(m_highestNormal, m_values.normals.size(), m_highestNormalLine, "normal");

        // Materials by name: the first definition of a name counts.
        std::unordered_map<std::string, std::uint32_t> byName;
        for (std::size_t i = 0; i < m_materials.size(); ++i)
            byName.emplace(m_materials[i].name, static_cast<std::uint32_t>(i));
        std::vector<std::uint32_t> materialOfSlot(m_slotNames.size(), kNoMaterial);
        std::vector<std::string> unknown;
        for (std::size_t s = 0; s < m_slotNames.size(); ++s) {
            const auto found = byName.find(m_slotNames[s]);
            if (found != byName.end())
                materialOfSlot[s] = found->second;
            else
                unknown.push_back(m_slotNames[s]);
        }
        for (std::uint32_t& m : m_mesh.faceMaterials)
            m = m < materialOfSlot.size() ? materialOfSlot[m] : kNoMaterial;
        m_mesh.materials = std::move(m_materials);

        // Per-corner lists run to the last corner.
        const std::size_t split = PutTextureCoords();
        PutNormals();

        // Names are listed up to a few; a file may name thousands.
        const auto list = [](const auto& names) {
            std::string text;
            std::size_t shown = 0;
            for (const std::string& name : names) {
                if (shown++ == 8) {
                    text += " and " + std::to_string(names.size() - 8) + " more";
                    break;
                }
                text += (text.empty() ? "" : ", ") + (name.empty() ? std::string("(no name)") : name);
            }
            return text;
        };
        if (!m_missingLibraries.empty())
            m_notes.push_back("material libraries not found (their materials are left out): " + list(m_missingLibraries));
        if (!unknown.empty())
            m_notes.push_back("materials named but defined nowhere (their faces have none): " + list(unknown));
        if (m_shortFaces)
            m_notes.push_back(std::to_string(m_shortFaces) + " faces of fewer than three corners left out");
        if (m_linesAndPoints)
            m_notes.push_back(std::to_string(m_linesAndPoints) + " line and point elements left out");
        if (m_freeForms)
            m_notes.push_back(std::to_string(m_freeForms) + " curves and surfaces left out");
        if (split)
            m_notes.push_back(std::to_string(split) +
                              " points have other texture coordinates at other corners (each keeps its first)");
        return FileResult::Success();
    }

    const std::string& m_fileName;
    const ObjLibraryReader& m_libraries;
    MeshImage& m_mesh;
    std::vector<std::string>& m_notes;
    std::size_t m_line = 0;

    CornerValues m_values;
    std::vector<std::uint32_t> m_corners, m_cornerUvs, m_cornerNormals; // the face being read: its
    std::size_t m_count = 0;                                             // first m_count entries
    Lines* m_lines = nullptr;        // while the file is read
    bool m_alone = false;            // a later part, read on its own (see ReadLater)
    bool m_gaveUp = false;
    std::size_t m_pointsBefore = 0;  // the most points the part before may hold
    std::size_t m_faultLine = 0;     // the fault that ended the read, if one did
    std::string m_faultCause;
    bool m_reservedPoints = false, m_reservedUvs = false, m_reservedNormals = false, m_reservedFaces = false;
    std::size_t m_faceReserve = 0;   // faces the face lines may hold, as estimated at the first
    std::size_t m_cornerReserve = 0; // and their corners
    std::size_t m_pointBound = 0;    // more points than the file could hold ("v 0 0 0" lines)
    NormalsKept m_normals = NormalsKept::None;
    PointList m_firstNormal; // per point, while the normals are kept per point
    bool m_anyUv = false;
    PointList m_firstUv; // per point: its first corner's texture coordinates
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_laterUvs; // (point, pair) compared at the end
    std::vector<bool> m_uvDiffers;
    std::size_t m_uvSplit = 0;
    std::uint64_t m_highestPoint = 0, m_highestUv = 0, m_highestNormal = 0;
    std::size_t m_highestPointLine = 0, m_highestUvLine = 0, m_highestNormalLine = 0;

    std::vector<MaterialRecord> m_materials;
    std::unordered_map<std::string, bool> m_librariesRead; // by name: whether it was there
    std::set<std::string> m_missingLibraries;
    std::unordered_map<std::string, std::uint32_t> m_slotOfName; // usemtl names, in order of use
    std::vector<std::string> m_slotNames;
    std::uint32_t m_slot = kNoMaterial;

    std::size_t m_shortFaces = 0, m_linesAndPoints = 0, m_freeForms = 0;
};

// What follows a map_ statement's options: the file name. An option takes one value, or up to
// three numbers (-o, -s, -t), or two (-mm).
std::string_view TextureFileName(std::string_view rest)
{
    Words words(rest);
    for (;;) {
        Words probe = words;
        const std::string_view word = probe.Next();
        if (word.size() < 2 || word[0] != '-')
            return words.Rest();
        words = probe;
        const bool numbers = word == "-o" || word == "-s" || word == "-t";
        const int values = numbers ? 3 : word == "-mm" ? 2 : 1;
        for (int i = 0; i < values; ++i) {
            Words next = words;
            float number = 0;
            if (numbers && next.Number(number) != Words::Got::Number)
                break;
            if (!numbers)
                (void)next.Next();
            if (next.AtEnd())
                break; // the last word is the file name
            words = next;
        }
    }
}

} // namespace

std::size_t PutCornerValues(MeshImage& mesh, const CornerValues& values)
{
    const std::size_t n = mesh.vertices.size();
    std::size_t split = 0;
    if (!values.cornerTextureCoords.empty()) {
        std::vector<std::uint32_t> first(n, kNoCornerValue);
        std::vector<bool> differs(n, false);
        std::size_t c = 0;
        for (const FaceList::Face face : mesh.faces) {
            for (const std::uint32_t v : face) {
                const std::uint32_t t = values.cornerTextureCoords[c++];
                if (t == kNoCornerValue)
                    continue;
                if (first[v] == kNoCornerValue) {
                    first[v] = t;
                    mesh.vertices[v].u = values.textureCoords[t][0];
                    mesh.vertices[v].v = values.textureCoords[t][1];
                } else if (t != first[v] && !differs[v] && values.textureCoords[t] != values.textureCoords[first[v]]) {
                    differs[v] = true;
                    ++split;
                }
            }
        }
        mesh.hasTextureCoords = true;
    }
    if (values.cornerNormals.empty()) {
        NormalsFromFaces(mesh);
        return split;
    }
    mesh.cornerNormals = values.normals;
    mesh.faceNormals.clear();
    mesh.faceNormals.reserve(mesh.faces.size(), mesh.faces.IndexCount());
    std::size_t c = 0;
    for (const FaceList::Face face : mesh.faces) {
        mesh.faceNormals.emplace_back(values.cornerNormals.begin() + static_cast<std::ptrdiff_t>(c),
                                      values.cornerNormals.begin() + static_cast<std::ptrdiff_t>(c + face.size()));
        c += face.size();
    }
    SettleCornerNormals(mesh);
    return split;
}

namespace {

// The whole read: the bytes readable up to `loaded`, the rest from `source` (or all there).
FileResult ParseObjFrom(std::string_view bytes, ByteSource* source, const char* loaded, const std::string& fileName,
                        const ObjLibraryReader& libraries, MeshImage& mesh, std::vector<std::string>& notes,
                        const OpenProgressReport& progress, LaterPart* later = nullptr)
{
    mesh = {};
    MeshImage read;
    std::vector<std::string> readNotes;
    ObjParser parser(fileName, libraries, read, readNotes);
    if (FileResult r = parser.Read(bytes, source, loaded, progress, later); !r)
        return r;
    if (read.name.empty())
        read.name = "FinalMesh";
    mesh = std::move(read);
    notes.insert(notes.end(), readNotes.begin(), readNotes.end());
    return FileResult::Success();
}

// A file's bytes as they are read in: the chunks passed are given back, so that their memory takes
// the next ones.
class StreamedFile : public ByteSource {
public:
    StreamedFile(xfile::MappedFile& file, const char* loaded) : m_file(file), m_loaded(loaded) {}
    const char* More(const char* keepFrom) override
    {
        m_file.Release(keepFrom);
        m_loaded = m_file.LoadTo(m_loaded + 1); // the next chunk
        return m_loaded;
    }

private:
    xfile::MappedFile& m_file;
    const char* m_loaded;
};

} // namespace

FileResult ParseObj(std::string_view bytes, const std::string& fileName, const ObjLibraryReader& libraries,
                    MeshImage& mesh, std::vector<std::string>& notes, const OpenProgressReport& progress)
{
    return ParseObjFrom(bytes, nullptr, nullptr, fileName, libraries, mesh, notes, progress);
}

FileResult StreamObj(const std::string& path, const ObjLibraryReader& libraries, MeshImage& mesh,
                     std::vector<std::string>& notes, const OpenProgressReport& progress, std::size_t chunk)
{
    mesh = {};
    const std::size_t step = chunk ? chunk : xfile::MappedFile::kChunk;
    xfile::MappedFile file(step);
    if (const xfile::Status opened = file.Open(path); !opened)
        return FileResult::Failure(opened.Message());
    FileResult result = FileResult::Success();
    std::vector<std::string> readNotes;
    bool laterChanged = false;
    const xfile::Status streamed = file.Stream([&](std::string_view bytes, const char* loaded) {
        StreamedFile source(file, loaded);
        // A file of a few chunks and more is read in two halves at once, the later one from a
        // second reading of the file, from the first line that starts past the middle.
        if (bytes.size() < 4 * step || std::thread::hardware_concurrency() < 2) {
            result = ParseObjFrom(bytes, &source, loaded, path, libraries, mesh, readNotes, progress);
            return xfile::Status::Ok();
        }
        MeshImage laterMesh;
        std::vector<std::string> laterNotes;
        ObjParser laterParser(path, libraries, laterMesh, laterNotes);
        LaterPart later;
        later.parser = &laterParser;
        std::promise<std::size_t> splitFound;
        FileResult laterResult = FileResult::Success();
        std::thread reader([&] {
            bool told = false;
            const auto tell = [&](std::size_t split) {
                if (!told)
                    splitFound.set_value(split);
                told = true;
            };
            try {
                xfile::MappedFile second(step);
                if (second.Open(path)) {
                    (void)second.Stream([&](std::string_view same, const char* loadedToo) {
                        if (same.size() != bytes.size())
                            return xfile::Status::Ok();
                        const std::size_t middle = same.size() / 2;
                        second.SkipTo(same.data() + middle);
                        loadedToo = second.LoadTo(same.data() + middle + 1);
                        // A line past the middle that starts after one that does not go on.
                        const std::string_view ahead(same.data() + middle,
                                                     static_cast<std::size_t>(std::max(loadedToo, same.data() + middle) -
                                                                              (same.data() + middle)));
                        for (std::size_t at = ahead.find('\n'); at != std::string_view::npos; at = ahead.find('\n', at + 1)) {
                            std::size_t kept = at;
                            while (kept > 0 && IsSpace(ahead[kept - 1]))
                                --kept;
                            if (kept == 0)
                                continue; // the line's end is not in sight
                            if (ahead[kept - 1] == '\\')
                                continue;
                            const std::size_t split = middle + at + 1;
                            if (split >= same.size())
                                break;
                            tell(split);
                            StreamedFile laterSource(second, loadedToo);
                            laterResult = laterParser.ReadLater(same, &laterSource, loadedToo, split, later);
                            break;
                        }
                        return xfile::Status::Ok();
                    });
                    laterChanged = told && (second.Shrank() || second.Failed());
                }
            } catch (...) {
                laterParser.Abandon();
            }
            tell(std::string_view::npos);
        });
        later.split = splitFound.get_future().get();
        bool joined = false;
        later.finish = [&] {
            reader.join();
            joined = true;
            return laterResult;
        };
        try {
            result = ParseObjFrom(bytes, &source, loaded, path, libraries, mesh, readNotes, progress, &later);
        } catch (...) {
            later.stop = true;
            if (!joined)
                reader.join();
            throw;
        }
        if (!joined)
            reader.join();
        return xfile::Status::Ok();
    });
    // A file cut short while it was read gives a fault of its last line, or none: what counts is
    // that it changed.
    const auto failed = [&](const std::string& message) {
        mesh = {};
        return FileResult::Failure(message);
    };
    if (file.Shrank() || laterChanged)
        return failed("cannot read " + path + ": it was shortened while it was read");
    if (file.Failed())
        return failed("cannot read " + path);
    if (!streamed)
        return failed(streamed.Message());
    if (result)
        notes.insert(notes.end(), readNotes.begin(), readNotes.end());
    return result;
}

FileResult ParseMtl(std::string_view bytes, const std::string& fileName, std::vector<MaterialRecord>& materials)
{
    std::vector<MaterialRecord> read;
    Lines lines(bytes);
    std::string_view line;
    std::size_t number = 0;
    const auto fault = [&](const std::string& cause) {
        return FileResult::Failure(fileName + " line " + std::to_string(number) + ": " + cause);
    };
    // Up to three numbers; one stands for all three (a grey).
    const auto colour = [&](Words& words, float (&rgb)[3]) {
        int got = 0;
        for (; got < 3; ++got) {
            const Words::Got g = words.Number(rgb[got]);
            if (g == Words::Got::Bad)
                return false;
            if (g == Words::Got::None)
                break;
        }
        if (got == 0)
            return false;
        if (got == 1)
            rgb[1] = rgb[2] = rgb[0];
        return got != 2;
    };
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    const auto setDiffuse = [&](MaterialRecord& m) {
        m.red = ObjColourByte(diffuse[0]), m.green = ObjColourByte(diffuse[1]), m.blue = ObjColourByte(diffuse[2]);
        // The ambient term follows the diffuse colour, as for a .x file's materials.
        m.ambientRed = diffuse[0], m.ambientGreen = diffuse[1], m.ambientBlue = diffuse[2];
    };
    while (lines.Next(line, number)) {
        Words words(line);
        const std::string_view keyword = words.Next();
        if (keyword.empty())
            continue;
        if (keyword == "newmtl") {
            MaterialRecord m;
            m.setName(std::string(words.Rest()));
            m.setTextureName({});
            m.textureNameLength = 0;
            m.power = 0.0f;
            diffuse[0] = diffuse[1] = diffuse[2] = 0.8f;
            setDiffuse(m);
            read.push_back(std::move(m));
            continue;
        }
        if (read.empty())
            continue; // nothing to describe yet
        MaterialRecord& m = read.back();
        float rgb[3] = {0, 0, 0};
        if (keyword == "Kd" || keyword == "Ks" || keyword == "Ke") {
            Words probe = words;
            const std::string_view first = probe.Next();
            if (first == "spectral" || first == "xyz")
                continue; // colours we do not convert
            if (!colour(words, rgb))
                return fault(std::string(keyword) + " needs one or three numbers");
            if (keyword == "Kd") {
                std::copy(rgb, rgb + 3, diffuse);
                setDiffuse(m);
            } else if (keyword == "Ks") {
                m.specularRed = rgb[0], m.specularGreen = rgb[1], m.specularBlue = rgb[2];
            } else {
                m.emissiveRed = rgb[0], m.emissiveGreen = rgb[1], m.emissiveBlue = rgb[2];
            }
        } else if (keyword == "Ns" || keyword == "d" || keyword == "Tr") {
            Words probe = words;
            if (probe.Next() == "-halo")
                words.Next();
            float value = 0;
            if (words.Number(value) != Words::Got::Number)
                return fault(std::string(keyword) + " needs a number");
            if (keyword == "Ns")
                m.power = value;
            else
                m.alpha = ObjColourByte(keyword == "d" ? value : 1.0f - value);
        } else if (keyword == "map_Kd") {
            const std::string_view name = TextureFileName(words.Rest());
            if (!name.empty())
                m.setTextureName(std::string(name));
        }
    }
    materials.insert(materials.end(), read.begin(), read.end());
    return FileResult::Success();
}

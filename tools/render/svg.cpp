// The SVG back end: the items written as they come, numbers to a tenth of a
// pixel through std::to_chars (independent of the locale). Consecutive paths
// of one style are one path element, so the style is written once and the
// picture grows with what it shows, not with the number of objects: strokes
// join the run always; a filled path joins it only where it covers no part
// of the picture that the run's paths cover (judged on a coarse grid of their
// boxes), since the even-odd fill would cut their overlaps out.
#include "backends.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;

class SvgOutput : public Output {
  public:
    SvgOutput(std::FILE* file, const View& view) : m_File(file), m_View(view) {}
    ~SvgOutput() override {
        if (m_File != nullptr) std::fclose(m_File);
    }

    void Start(bool white) {
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
        Int(m_View.width);
        Put("\" height=\"");
        Int(m_View.height);
        Put("\" viewBox=\"0 0 ");
        Int(m_View.width);
        Put(" ");
        Int(m_View.height);
        Put("\" fill-rule=\"evenodd\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\">\n");
        if (white) Put("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    }

    void DrawPath(const Path& path) override {
        std::string style = Style(path);
        m_D.clear();
        m_Cmd = 0;
        m_bSep = false;
        for (const Segment& s : path.segments) {
            switch (s.kind) {
            case Segment::kMove:
                Cmd('M');
                m_X = Tenths(s.x);
                m_Y = Tenths(s.y);
                Num(m_X);
                Num(m_Y);
                break;
            case Segment::kLine: {
                Cmd('l');
                long long x = Tenths(s.x), y = Tenths(s.y);
                Num(x - m_X);
                Num(y - m_Y);
                m_X = x, m_Y = y;
                break;
            }
            case Segment::kArc: {
                const ArcPiece& a = path.arcs[s.arc];
                m_Cmd = 0; // arcs are rare: write each in full
                m_D += 'A';
                m_bSep = false;
                Num(Tenths(a.rx));
                Num(Tenths(a.ry));
                m_D +=
                    a.a1 > a.a0 ? " 0 0 0" : " 0 0 1"; // counter-clockwise on the picture: sweep 0
                m_X = Tenths(s.x);
                m_Y = Tenths(s.y);
                Num(m_X);
                Num(m_Y);
                break;
            }
            case Segment::kClose:
                m_D += 'z';
                m_Cmd = 'z';
                m_bSep = false;
                break;
            }
        }
        // A path joins the run of its style while it can (see the top).
        bool filled = path.brush.visible;
        if (m_bRun && style == m_Style && (!filled || Free(path))) {
            m_RunD += m_D;
            if (filled) Mark(path);
            return;
        }
        Flush();
        m_Style = style;
        m_RunD = m_D;
        m_bRun = true;
        m_Cells.assign(kGrid * kGrid, 0);
        if (filled) Mark(path);
    }

    void DrawText(const Text& text) override {
        Flush();
        Put("<text x=\"");
        Num1(text.x);
        Put("\" y=\"");
        Num1(text.y);
        Put("\" font-size=\"");
        Num1(text.size);
        Put("\" font-family=\"");
        if (!text.font.empty()) {
            Escaped(text.font);
            Put(", ");
        }
        Put("sans-serif\" fill=\"");
        Color(text.color);
        Put("\"");
        if (text.bold) Put(" font-weight=\"bold\"");
        if (text.italic) Put(" font-style=\"italic\"");
        if (text.underline) Put(" text-decoration=\"underline\"");
        if (text.anchor == Anchor::kMiddle) Put(" text-anchor=\"middle\"");
        if (text.anchor == Anchor::kEnd) Put(" text-anchor=\"end\"");
        if (text.halo) {
            Put(" stroke=\"");
            Color(text.haloColor);
            Put("\" stroke-width=\"");
            Num1(2 * text.haloWidth);
            Put("\" paint-order=\"stroke\"");
        }
        if (text.angle != 0) {
            Put(" transform=\"rotate(");
            Num1(-text.angle);
            Put(" ");
            Num1(text.x);
            Put(" ");
            Num1(text.y);
            Put(")\"");
        }
        Put(">");
        Escaped(text.utf8);
        Put("</text>\n");
    }

    bool Finish(std::string& why) override {
        Flush();
        Put("</svg>\n");
        bool ok = std::ferror(m_File) == 0;
        int saved = errno;
        if (std::fclose(m_File) != 0) {
            ok = false;
            saved = errno;
        }
        m_File = nullptr;
        if (!ok) why = std::strerror(saved);
        return ok;
    }

  private:
    void Put(const char* s) { std::fputs(s, m_File); }
    void Put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), m_File); }
    void Int(long long v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::fwrite(buf, 1, static_cast<size_t>(r.ptr - buf), m_File);
    }
    static long long Tenths(double v) { return std::llround(v * 10); }
    // A number in tenths, written as a decimal into buf: 123 gives 12.3, -5
    // gives -0.5; the end of the text.
    static char* TenthsText(long long t, char* buf) {
        char* p = buf;
        if (t < 0) {
            *p++ = '-';
            t = -t;
        }
        p = std::to_chars(p, buf + 32, t / 10).ptr;
        if (t % 10 != 0) {
            *p++ = '.';
            *p++ = static_cast<char>('0' + t % 10);
        }
        return p;
    }
    static std::string TenthsText(long long t) {
        char buf[32];
        return std::string(buf, TenthsText(t, buf));
    }
    // A path number: separated from the previous one by a space unless its sign separates it.
    void Num(long long tenths) {
        char buf[33];
        char* text = buf + 1;
        char* end = TenthsText(tenths, text);
        if (m_bSep && *text != '-') *--text = ' ';
        m_D.append(text, end);
        m_bSep = true;
    }
    void Num1(double v) { Put(TenthsText(Tenths(v))); }
    // A path command letter, left out when it repeats the previous one.
    void Cmd(char c) {
        if (c == m_Cmd && c != 'M') return;
        m_D += c;
        m_Cmd = c;
        m_bSep = false;
    }
    void PathElement(const std::string& style, const std::string& d) {
        Put("<path");
        Put(style);
        Put(" d=\"");
        Put(d);
        Put("\"/>\n");
    }
    // Writes the path element of the run, when one is open.
    void Flush() {
        if (m_bRun) PathElement(m_Style, m_RunD);
        m_bRun = false;
    }
    // The grid cells a path's box covers, with its stroke and a pixel of
    // smoothing around: [x0, x1] by [y0, y1].
    void Cells(const Path& path, int& x0, int& y0, int& x1, int& y1) const {
        double bx0 = HUGE_VAL, by0 = HUGE_VAL, bx1 = -HUGE_VAL, by1 = -HUGE_VAL;
        for (const Segment& s : path.segments) {
            if (s.kind == Segment::kClose) continue;
            const ArcPiece* a = s.kind == Segment::kArc ? &path.arcs[s.arc] : nullptr;
            double r = a != nullptr ? std::max(a->rx, a->ry) : 0;
            double x = a != nullptr ? a->cx : s.x, y = a != nullptr ? a->cy : s.y;
            bx0 = std::min(bx0, x - r), bx1 = std::max(bx1, x + r);
            by0 = std::min(by0, y - r), by1 = std::max(by1, y + r);
        }
        double m = (path.pen.visible ? path.pen.width / 2 : 0) + 1;
        bx0 -= m, by0 -= m, bx1 += m, by1 += m;
        auto cell = [](double v, int side) {
            double c = std::floor(v * kGrid / std::max(side, 1));
            return static_cast<int>(std::clamp(c, 0.0, double(kGrid - 1)));
        };
        x0 = cell(bx0, m_View.width), x1 = cell(bx1, m_View.width);
        y0 = cell(by0, m_View.height), y1 = cell(by1, m_View.height);
    }
    bool Free(const Path& path) const {
        int x0, y0, x1, y1;
        Cells(path, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (m_Cells[y * kGrid + x]) return false;
        return true;
    }
    void Mark(const Path& path) {
        int x0, y0, x1, y1;
        Cells(path, x0, y0, x1, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) m_Cells[y * kGrid + x] = 1;
    }
    void Color(Rgb c) {
        char buf[8];
        static const char kHex[] = "0123456789abcdef";
        buf[0] = '#';
        for (int i = 0; i < 6; ++i) buf[1 + i] = kHex[(c >> (20 - 4 * i)) & 0xF];
        std::fwrite(buf, 1, 7, m_File);
    }
    static std::string ColorText(Rgb c) {
        char buf[8];
        static const char kHex[] = "0123456789abcdef";
        buf[0] = '#';
        for (int i = 0; i < 6; ++i) buf[1 + i] = kHex[(c >> (20 - 4 * i)) & 0xF];
        return std::string(buf, 7);
    }
    void Escaped(const std::string& text) {
        for (char c : text) {
            switch (c) {
            case '&':
                Put("&amp;");
                break;
            case '<':
                Put("&lt;");
                break;
            case '>':
                Put("&gt;");
                break;
            case '"':
                Put("&quot;");
                break;
            default:
                std::fputc(c, m_File);
            }
        }
    }

    // The id of the hatch pattern for a brush, written into the file on first use.
    std::string HatchId(const Brush& b) {
        auto key = std::make_tuple(static_cast<int>(b.hatch), b.fore, b.hasBack, b.back);
        std::string id = "h" + std::to_string(static_cast<int>(b.hatch)) + "-" +
                         ColorText(b.fore).substr(1) +
                         (b.hasBack ? "-" + ColorText(b.back).substr(1) : std::string());
        if (m_Hatches.insert(key).second) {
            Put("<defs><pattern id=\"");
            Put(id);
            Put("\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">");
            if (b.hasBack) {
                Put("<rect width=\"8\" height=\"8\" fill=\"");
                Color(b.back);
                Put("\"/>");
            }
            Put("<path fill=\"none\" stroke-linecap=\"square\" stroke-width=\"1\" stroke=\"");
            Color(b.fore);
            Put("\" d=\"");
            switch (b.hatch) {
            case Hatch::kHorizontal:
                Put("M0 4.5h8");
                break;
            case Hatch::kVertical:
                Put("M4.5 0v8");
                break;
            case Hatch::kFalling:
                Put("M0 0l8 8M-1 7l2 2M7 -1l2 2");
                break;
            case Hatch::kRising:
                Put("M0 8l8-8M-1 1l2-2M7 9l2-2");
                break;
            case Hatch::kGrid:
                Put("M0 4.5h8M4.5 0v8");
                break;
            case Hatch::kCross:
                Put("M0 0l8 8M-1 7l2 2M7 -1l2 2M0 8l8-8M-1 1l2-2M7 9l2-2");
                break;
            case Hatch::kNone:
                break;
            }
            Put("\"/></pattern></defs>\n");
        }
        return id;
    }

    std::string Style(const Path& path) {
        std::string s;
        if (path.brush.visible) {
            s += " fill=\"";
            s += path.brush.hatch == Hatch::kNone ? ColorText(path.brush.fore)
                                                  : "url(#" + HatchId(path.brush) + ")";
            s += "\"";
        } else {
            s += " fill=\"none\"";
        }
        if (path.pen.visible) {
            s += " stroke=\"" + ColorText(path.pen.color) + "\"";
            if (path.pen.width != 1)
                s += " stroke-width=\"" + TenthsText(Tenths(path.pen.width)) + "\"";
            if (!path.pen.dashes.empty()) {
                s += " stroke-dasharray=\"";
                for (size_t i = 0; i < path.pen.dashes.size(); ++i) {
                    if (i > 0) s += ' ';
                    char buf[32];
                    auto r = std::to_chars(buf, buf + sizeof buf, path.pen.dashes[i],
                                           std::chars_format::fixed, 2);
                    s.append(buf, r.ptr);
                }
                s += "\"";
            }
        }
        return s;
    }

    std::FILE* m_File;
    View m_View;
    static constexpr int kGrid = 64; // cells on each side of the picture
    bool m_bRun = false;             // a run of paths of one style is open
    std::string m_Style;             // its style
    std::string m_RunD;              // and its data
    std::vector<char> m_Cells;       // the grid cells its filled paths cover
    std::string m_D;                 // the path being written
    char m_Cmd = 0;
    bool m_bSep = false;
    long long m_X = 0, m_Y = 0; // current point in tenths of a pixel
    std::set<std::tuple<int, Rgb, bool, Rgb>> m_Hatches;
};

} // namespace

std::unique_ptr<Output> OpenSvg(const std::string& path, const View& view, bool whiteBackground,
                                std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        why = std::strerror(errno);
        return nullptr;
    }
    static thread_local char buffer[1 << 16];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    auto out = std::make_unique<SvgOutput>(file, view);
    out->Start(whiteBackground);
    return out;
}

} // namespace render

/*
 * Builds one HTML page as a string: markup and styles, three inline data blocks, then the viewer
 * script. htmlPageText drives it all: shapeBytes packs the shapes' triangles into a binary buffer
 * and, in the same pass, writes the counts needed to take it apart again. gzipped and base64 turn
 * the buffer into text, while viewJson puts the counts beside the camera, lights, frames and
 * sample poses. Counts and buffer must therefore come from the same shapeBytes call.
 */
#include "render/web/HtmlPage.h"

#include "files/MessageText.h"
#include "render/scene/FrameCapture.h"
#include "render/web/HtmlViewer.h"
#include "viewing/ModelerView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace {
// Reads three bytes as one 24-bit number and writes it as four 6-bit digits. A last group of one
// or two bytes is filled up with zero bits and ends in two or one equals signs: the single byte 77
// gives digits 19 and 16, so TQ==. Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i;
        // Without the casts a signed char of 0x80 or more would be widened with leading ones,
        // which would spoil the bits of the bytes before it in the triple.
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = n > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned b2 = n > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned triple = (b0 << 16) | (b1 << 8) | b2;
        out += kDigits[(triple >> 18) & 63];
        out += kDigits[(triple >> 12) & 63];
        out += n > 1 ? kDigits[(triple >> 6) & 63] : '=';
        out += n > 2 ? kDigits[triple & 63] : '=';
    }
    return out;
}

// Text as it may stand in the page's markup.
std::string escaped(const std::string& text) {
    // The result is built apart from the input, so the ampersand that starts a replacement is not
    // replaced in its turn. Single quotes pass unchanged, so an attribute value made with this
    // must stand in double quotes.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Enough digits that a float comes back as the same float.
std::string number(double value) {
    // Nine significant digits with sign, point and exponent stay well under 32 characters. 0.1f
    // comes out as 0.100000001, and 40 as plain 40.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string triple(const float* v) {
    return "[" + number(v[0]) + "," + number(v[1]) + "," + number(v[2]) + "]";
}

// These values are doubles, which need 17 significant digits to read back unchanged, where
// number() gives nine. No values give an empty pair of brackets.
std::string list(const std::vector<double>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        out += std::string(i ? "," : "") + text;
    }
    return out + "]";
}

// The shapes' triangles, shape by shape: positions (three float32 per vertex), normals
// (three int16 per vertex, of unit length times 32767), indices (uint16, three per triangle),
// and up to two bytes of padding, so that every shape's positions start on four bytes; all
// little-endian, as WebAssembly and every browser's typed arrays read them. `index` gets
// [vertices, indices] per shape. A GLU shape has a few thousand vertices at most.
std::string shapeBytes(const std::vector<FrameMesh>& shapes, std::string& index) {
    std::string bytes;
    const auto put = [&](const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    index = "[";
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::vector<float> positions;
        std::vector<int16_t> normals;
        std::vector<uint16_t> indices;
        for (const MeshPiece& piece : shapes[i].pieces) {
            // Each piece counts its corners from its own first vertex, so base is the number of
            // vertices merged before it, taken before its own are added. After a piece of 100
            // vertices, corner 3 of the next becomes 103. The sum has to stay below 65536 to fit
            // in 16 bits.
            const size_t base = positions.size() / 3;
            positions.insert(positions.end(), piece.positions.begin(), piece.positions.end());
            // The clamp keeps a component slightly over 1 within int16 range; 1 becomes 32767 and
            // 0.5 becomes 16384.
            for (const float n : piece.normals)
                normals.push_back(int16_t(std::lround(std::clamp(n, -1.0f, 1.0f) * 32767)));
            for (const uint32_t corner : piece.indices)
                indices.push_back(uint16_t(base + corner));
        }
        put(positions.data(), positions.size() * sizeof(float));
        put(normals.data(), normals.size() * sizeof(int16_t));
        put(indices.data(), indices.size() * sizeof(uint16_t));
        // A shape of 3 vertices and 6 indices takes 36 + 18 + 12 = 66 bytes and gets 2 more. The
        // outer remainder turns 4 into 0 when the size is already a multiple of four.
        bytes.append((4 - bytes.size() % 4) % 4, '\0');
        // The padding is not in the counts: a reader finds the next shape after 18 bytes per
        // vertex and 2 per index, rounded up to a multiple of four.
        index += std::string(i ? "," : "") + "[" + std::to_string(positions.size() / 3) + "," +
                 std::to_string(indices.size()) + "]";
    }
    index += "]";
    return bytes;
}

// The bytes as one gzip member, which the browser's DecompressionStream reads: the shapes'
// triangles shrink to about a third. Empty when zlib has no memory for it.
std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    // 15 bits of window, and 16 more for the gzip wrapping.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    // deflateBound needs the stream set up first. It gives the most the output can take, so that a
    // single deflate call with Z_FINISH has room to finish.
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // A finished gzip member has a header and a trailer even for no input, so an empty result can
    // only mean failure.
    return done ? out : "";
}

// Each list puts a comma before an element when the text gathered so far is not empty, which works
// because no element is itself empty. style and quality go between quotes as they stand, so they
// must be plain words; shapeIndex is already a JSON array and goes in unquoted.
std::string viewJson(const HtmlView& view, const std::string& shapeIndex) {
    std::string lights;
    for (const FrameLight& light : kFrameLights)
        lights += std::string(lights.empty() ? "" : ",") +
                  "{\"direction\":" + triple(light.position) +
                  ",\"diffuse\":" + triple(light.diffuse) + "}";
    std::string frames, cameras;
    for (const std::vector<double>& controls : view.frameControls)
        frames += std::string(frames.empty() ? "" : ",") + list(controls);
    for (const std::array<float, 7>& camera : view.frameCameras) {
        std::string numbers;
        for (const float value : camera)
            numbers += std::string(numbers.empty() ? "" : ",") + number(value);
        cameras += std::string(cameras.empty() ? "" : ",") + "[" + numbers + "]";
    }
    return "{\"width\":" + std::to_string(view.width) +
           ",\"height\":" + std::to_string(view.height) +
           ",\"fieldOfView\":" + number(kFieldOfView) + ",\"near\":" + number(kNearPlane) +
           ",\"far\":" + number(kFarPlane) +
           ",\"camera\":{\"elevation\":" + number(view.elevation) +
           ",\"azimuth\":" + number(view.azimuth) + ",\"dolly\":" + number(view.dolly) +
           ",\"twist\":" + number(view.twist) + ",\"lookAt\":" + triple(view.lookAt) +
           "},\"lights\":[" + lights + "],\"style\":\"" + view.style + "\",\"quality\":\"" +
           view.quality + "\",\"framesPerSecond\":" + number(view.framesPerSecond) +
           ",\"frames\":[" + frames + "],\"cameras\":[" + cameras + "],\"shapes\":" + shapeIndex +
           ",\"poses\":" + htmlSamplePoses() + "}";
}
} // namespace

bool canWriteHtmlPage() {
    return htmlViewerScript() != nullptr;
}

// Both checks that can fail come before page is assigned, so on false it keeps what it held.
// base64 text has no angle bracket, so neither binary block can close its script element early,
// and their type keeps the browser from running them. The viewer script stands last in the body,
// when the elements before it have been parsed.
bool htmlPageText(const char* path, const std::string& glb, const HtmlView& view,
                  const std::vector<FrameMesh>& shapes, const std::string& title,
                  std::string& page) {
    const char* script = htmlViewerScript();
    if (!script) {
        std::fprintf(stderr, "Error: couldn't write %s: this build has no web page viewer\n",
                     escapedText(path).c_str());
        return false;
    }
    std::string shapeIndex;
    // shapeBytes fills shapeIndex while the data is made, so this has to run before viewJson uses
    // it.
    const std::string shapeData = gzipped(shapeBytes(shapes, shapeIndex));
    if (shapeData.empty()) {
        std::fprintf(stderr, "Error: couldn't write %s: out of memory compressing its shapes\n",
                     path);
        return false;
    }
    // The controls at the left, the view filling what they leave, the commands above.
    page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Orvane Modeler\">\n<title>" +
           escaped(title) +
           "</title>\n<style>\n"
           "html, body { margin: 0; height: 100%; background: #000; color: #ddd; "
           "font: 13px sans-serif; }\n"
           "body { display: grid; grid-template-columns: 230px 1fr; "
           "grid-template-rows: auto 1fr; }\n"
           "#orvane-bar { grid-column: 1 / 3; display: flex; flex-wrap: wrap; gap: 6px 10px; "
           "align-items: center; padding: 4px; background: #222; }\n"
           "#orvane-sliders { overflow-y: auto; padding: 4px; background: #181818; }\n"
           ".orvane-control { display: grid; grid-template-columns: 1fr auto; }\n"
           ".orvane-control input { grid-column: 1 / 3; width: 100%; margin: 0 0 4px; }\n"
           "#orvane-stage { position: relative; min-width: 0; min-height: 0; }\n"
           "#orvane-canvas { position: absolute; width: 100%; height: 100%; display: block; "
           "touch-action: none; }\n"
           "#orvane-controls { display: flex; gap: 8px; align-items: center; flex: 1 1 240px; }\n"
           "#orvane-controls[hidden] { display: none; }\n"
           "#orvane-time { flex: 1; min-width: 0; }\n"
           "#orvane-open { display: none; }\n"
           "#orvane-key-frame { width: 5em; }\n"
           "#orvane-open-label { border: 1px solid #777; padding: 1px 6px; cursor: pointer; }\n"
           "#orvane-message { color: #fc6; flex: 1 1 0; min-width: 0; white-space: nowrap; "
           "overflow: hidden; text-overflow: ellipsis; }\n"
           "</style>\n</head>\n<body>\n"
           "<div id=\"orvane-bar\">"
           "<label>Style <select id=\"orvane-style\"><option value=\"normal\">Normal</option>"
           "<option value=\"flat\">Flat Shaded</option>"
           "<option value=\"wireframe\">Wireframe</option></select></label>"
           "<label>Quality <select id=\"orvane-quality\">"
           "<option value=\"high\">High Quality</option>"
           "<option value=\"medium\">Medium Quality</option>"
           "<option value=\"low\">Low Quality</option>"
           "<option value=\"poor\">Poor Quality</option></select></label>"
           "<button id=\"orvane-animate\" type=\"button\" aria-pressed=\"false\">Animate</button>"
           "<label id=\"orvane-open-label\" tabindex=\"0\">Open Position File"
           "<input id=\"orvane-open\" type=\"file\" accept=\".pos\"></label>"
           "<label>Sample Pose <select id=\"orvane-poses\"><option value=\"\">(choose)</option>"
           "</select></label>"
           "<button id=\"orvane-save\" type=\"button\">Save Position File</button>"
           "<button id=\"orvane-picture\" type=\"button\">Save Picture</button>"
           "<label>Key Frame <input id=\"orvane-key-frame\" type=\"number\" min=\"0\" "
           "value=\"0\" step=\"1\"></label>"
           "<button id=\"orvane-set-key\" type=\"button\">Set Key</button>"
           "<button id=\"orvane-play-keys\" type=\"button\">Play Keys</button>"
           "<button id=\"orvane-save-keys\" type=\"button\">Save Keys</button>"
           "<div id=\"orvane-controls\" hidden><button id=\"orvane-play\" type=\"button\">Pause"
           "</button><input id=\"orvane-time\" type=\"range\" min=\"0\" max=\"0\" step=\"0.025\" "
           "value=\"0\" aria-label=\"Time\"><span id=\"orvane-clock\"></span></div>"
           "<span id=\"orvane-message\" role=\"status\"></span></div>\n"
           "<div id=\"orvane-sliders\" role=\"group\" aria-label=\"Controls\"></div>\n"
           "<div id=\"orvane-stage\"><canvas id=\"orvane-canvas\"></canvas></div>\n"
           "<script type=\"application/json\" id=\"orvane-view\">" +
           viewJson(view, shapeIndex) +
           "</script>\n<script type=\"application/octet-stream\" id=\"orvane-scene\">" +
           base64(glb) +
           "</script>\n<script type=\"application/octet-stream\" id=\"orvane-shapes\">" +
           base64(shapeData) + "</script>\n<script>\n" + script + "\n</script>\n</body>\n</html>\n";
    return true;
}

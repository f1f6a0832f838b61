#include "render/web/HtmlPage.h"

#include "files/MessageText.h"
#include "render/web/HtmlViewer.h"
#include "viewing/ModelerView.h"

#include <cstdio>

namespace {
std::string base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i;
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
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string triple(const float* v) {
    return "[" + number(v[0]) + "," + number(v[1]) + "," + number(v[2]) + "]";
}

std::string viewJson(const HtmlView& view) {
    std::string lights;
    for (const FrameLight& light : kFrameLights)
        lights += std::string(lights.empty() ? "" : ",") +
                  "{\"direction\":" + triple(light.position) +
                  ",\"diffuse\":" + triple(light.diffuse) + "}";
    return "{\"width\":" + std::to_string(view.width) +
           ",\"height\":" + std::to_string(view.height) +
           ",\"fieldOfView\":" + number(kFieldOfView) + ",\"near\":" + number(kNearPlane) +
           ",\"far\":" + number(kFarPlane) +
           ",\"camera\":{\"elevation\":" + number(view.elevation) +
           ",\"azimuth\":" + number(view.azimuth) + ",\"dolly\":" + number(view.dolly) +
           ",\"lookAt\":" + triple(view.lookAt) + "},\"lights\":[" + lights + "],\"style\":\"" +
           view.style + "\",\"framesPerSecond\":" + number(view.framesPerSecond) + "}";
}
} // namespace

bool canWriteHtmlPage() {
    return htmlViewerScript() != nullptr;
}

bool htmlPageText(const char* path, const std::string& glb, const HtmlView& view,
                  const std::string& title, std::string& page) {
    const char* script = htmlViewerScript();
    if (!script) {
        std::fprintf(stderr, "Error: couldn't write %s: this build has no web page viewer\n",
                     escapedText(path).c_str());
        return false;
    }
    const std::string size = std::to_string(view.width) + "px";
    page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"generator\" content=\"Orvane Modeler\">\n<title>" +
           escaped(title) +
           "</title>\n<style>\n"
           "html, body { margin: 0; background: #000; color: #ddd; font: 13px sans-serif; }\n"
           "#orvane-canvas { display: block; touch-action: none; }\n"
           "#orvane-controls { display: flex; gap: 8px; align-items: center; padding: 4px; "
           "box-sizing: border-box; width: " +
           size +
           "; }\n"
           "#orvane-controls[hidden] { display: none; }\n"
           "#orvane-time { flex: 1; min-width: 0; }\n"
           "</style>\n</head>\n<body>\n<canvas id=\"orvane-canvas\"></canvas>\n"
           "<div id=\"orvane-controls\" hidden><button id=\"orvane-play\" type=\"button\">Pause"
           "</button><input id=\"orvane-time\" type=\"range\" min=\"0\" max=\"0\" step=\"0.025\" "
           "value=\"0\" aria-label=\"Time\"><span id=\"orvane-clock\"></span></div>\n"
           "<script type=\"application/json\" id=\"orvane-view\">" +
           viewJson(view) +
           "</script>\n<script type=\"application/octet-stream\" id=\"orvane-scene\">" +
           base64(glb) + "</script>\n<script>\n" + script + "\n</script>\n</body>\n</html>\n";
    return true;
}

// plot's picture: the parts' lines over simulated time, the marks of the
// presses, commands and clicks, the axes and the legend, as SVG.
#include "tools/plot/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/script/KeyNames.h"

namespace zsim {

namespace {

// One colour a part, told apart on white and by most colour-blind eyes.
const char* const kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

constexpr double kWidth = 1000, kHeight = 540;
constexpr double kLeft = 56, kRight = 210, kBottom = 46, kTitleHeight = 30, kRowHeight = 14;
// Positions run from 0 to 99; a part can come to rest one step past either end.
constexpr double kLowest = -1, kHighest = 100;

std::string num(double v, int digits = 9)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

std::string xml(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The tick spacing that gives at most ten ticks: 1, 2 or 5 times a power of ten.
double tickStep(double span)
{
    double step = std::pow(10.0, std::floor(std::log10(span / 10.0)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (span / (step * m) <= 10.0)
            return step * m;
    return step * 10.0;
}

// A key held longer than a tap's frame is a hold.
bool heldKey(const PressMark& p, double framePeriod)
{
    return p.heldFor > framePeriod * 1.5;
}

std::string pressLabel(const PressMark& p, double framePeriod)
{
    return keyText(p.key, p.flags) + (heldKey(p, framePeriod) ? " held " + num(p.heldFor, 4) + " s" : "") +
           (p.bindings == 0 ? " (unbound)" : "");
}

// A command by the last part of its name ("cargo_bay_door_open"), with how
// long it was held when that was more than a click.
std::string commandLabel(const CommandMark& c, double framePeriod)
{
    std::string label = c.name.substr(c.name.rfind('/') + 1);
    if (c.heldFor > framePeriod * 1.5)
        label += " held " + num(c.heldFor, 4) + " s";
    return label + (c.handlers == 0 ? " (no handler)" : "");
}

// A menu item by its own name ("Reload Zelvane.ini").
std::string clickLabel(const ClickMark& c)
{
    return c.path.substr(c.path.rfind('/') + 1);
}

// A key press, a command or a menu click, as the figure marks it: a dashed
// line at its time, and its label above the plot; a held key also a shaded
// span from its press to its release.
struct Mark {
    double time;
    std::string label;
    bool reached;      // it reached a binding or a handler
    std::string open;  // the mark's group tag, with its data
    double span;       // seconds the span covers, 0 for none
};

// Whether a part stood still the whole session.
bool atRest(const PartTrace& p)
{
    for (const auto& stretch : p.stretches)
        for (const TracePoint& point : stretch)
            if (point.value != p.stretches.front().front().value)
                return false;
    return !p.stretches.empty() && !p.stretches.front().empty();
}

// Where everything goes: the plot's box below the marks' label rows, and
// time and position to x and y within it.
struct Layout {
    double span;  // the session's simulated seconds
    double plotWidth, plotHeight;
    double top;             // the plot's top, below the marks' labels
    double sx, sy;          // pixels a second, pixels a step of position
    std::vector<int> rows;  // each mark's label row, counted up from the plot
    double px(double t) const { return kLeft + t * sx; }
    double py(double v) const { return top + (kHighest - v) * sy; }
};

// The presses, commands and clicks, in time order.
std::vector<Mark> marksOf(const Recorder& recording, double framePeriod)
{
    std::vector<Mark> marks;
    for (const PressMark& p : recording.presses())
        marks.push_back({p.time, pressLabel(p, framePeriod), p.bindings > 0,
                         "<g class=\"press\" data-time=\"" + num(p.time) + "\" data-key=\"" +
                             xml(keyName(p.key)) + "\" data-modifiers=\"" + xml(modifierText(p.flags)) +
                             "\" data-held=\"" + num(p.heldFor) + "\" data-bindings=\"" +
                             std::to_string(p.bindings) + "\">",
                         heldKey(p, framePeriod) ? p.heldFor : 0.0});
    for (const CommandMark& c : recording.commands())
        marks.push_back({c.time, commandLabel(c, framePeriod), c.handlers > 0,
                         "<g class=\"command\" data-time=\"" + num(c.time) + "\" data-command=\"" +
                             xml(c.name) + "\" data-held=\"" + num(c.heldFor) + "\" data-handlers=\"" +
                             std::to_string(c.handlers) + "\">",
                         0.0});
    for (const ClickMark& c : recording.clicks())
        marks.push_back(
            {c.time, clickLabel(c), true,
             "<g class=\"click\" data-time=\"" + num(c.time) + "\" data-menu-item=\"" + xml(c.path) + "\">",
             0.0});
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.time < b.time; });
    return marks;
}

Layout layoutOf(const Recorder& recording, const std::vector<Mark>& marks)
{
    Layout L;
    L.span = recording.endTime() > 0 ? recording.endTime() : 1.0;
    L.plotWidth = kWidth - kLeft - kRight;
    // Labels stand above the plot in rows, each in the first row where it
    // clears the label before it.
    std::vector<double> rowEnds;
    for (const Mark& m : marks) {
        const double x = kLeft + m.time / L.span * L.plotWidth;
        const double width = 7.5 * double(m.label.size()) + 8.0;
        std::size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] > x)
            ++row;
        if (row == rowEnds.size())
            rowEnds.push_back(0);
        rowEnds[row] = x + width;
        L.rows.push_back(static_cast<int>(row));
    }
    L.top = kTitleHeight + kRowHeight * double(std::max<std::size_t>(rowEnds.size(), 1)) + 6;
    L.plotHeight = kHeight - L.top - kBottom;
    L.sx = L.plotWidth / L.span;
    L.sy = L.plotHeight / (kHighest - kLowest);
    return L;
}

// The axes and grid, in the layout's box.
std::string axesSvg(const Layout& L)
{
    std::string s;
    s += "<g class=\"axes\" stroke=\"#ddd\" fill=\"#444\">\n";
    for (int v : {0, 25, 50, 75, 99}) {
        s += "  <line x1=\"" + num(kLeft) + "\" x2=\"" + num(kLeft + L.plotWidth, 6) + "\" y1=\"" +
             num(L.py(v), 6) + "\" y2=\"" + num(L.py(v), 6) + "\"/>\n";
        s += "  <text stroke=\"none\" x=\"" + num(kLeft - 6) + "\" y=\"" + num(L.py(v) + 4, 6) +
             "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    const double step = tickStep(L.span);
    for (double t = 0; t <= L.span + step * 1e-6; t += step) {
        s += "  <line x1=\"" + num(L.px(t), 6) + "\" x2=\"" + num(L.px(t), 6) + "\" y1=\"" +
             num(L.top + L.plotHeight, 6) + "\" y2=\"" + num(L.top + L.plotHeight + 5, 6) +
             "\" stroke=\"#444\"/>\n";
        s += "  <text stroke=\"none\" x=\"" + num(L.px(t), 6) + "\" y=\"" +
             num(L.top + L.plotHeight + 18, 6) + "\" text-anchor=\"middle\">" + num(t, 6) + "</text>\n";
    }
    s += "  <rect x=\"" + num(kLeft) + "\" y=\"" + num(L.top, 6) + "\" width=\"" + num(L.plotWidth, 6) +
         "\" height=\"" + num(L.plotHeight, 6) + "\" fill=\"none\" stroke=\"#444\"/>\n";
    s += "  <text stroke=\"none\" x=\"" + num(kLeft + L.plotWidth / 2, 6) + "\" y=\"" + num(kHeight - 8) +
         "\" text-anchor=\"middle\">simulated time (s)</text>\n";
    s += "  <text stroke=\"none\" transform=\"translate(16 " + num(L.top + L.plotHeight / 2, 6) +
         ") rotate(-90)\" text-anchor=\"middle\">position</text>\n";
    s += "</g>\n";
    return s;
}

// Each mark a dashed line at its time, its label in its row above the plot.
std::string marksSvg(const Layout& L, const std::vector<Mark>& marks)
{
    std::string s;
    s += "<g class=\"marks\">\n";
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        const std::string colour = m.reached ? "#555" : "#bbb";
        const double x = L.px(m.time);
        s += "  " + m.open + "\n";
        if (m.span > 0)
            s += "    <rect class=\"held\" x=\"" + num(x, 6) + "\" y=\"" + num(L.top, 6) + "\" width=\"" +
                 num(m.span * L.sx, 6) + "\" height=\"" + num(L.plotHeight, 6) + "\" fill=\"" + colour +
                 "\" fill-opacity=\"0.12\"/>\n";
        s += "    <line x1=\"" + num(x, 6) + "\" x2=\"" + num(x, 6) + "\" y1=\"" + num(L.top, 6) +
             "\" y2=\"" + num(L.top + L.plotHeight, 6) + "\" stroke=\"" + colour +
             "\" stroke-dasharray=\"4 3\"/>\n";
        s += "    <text x=\"" + num(x + 3, 6) + "\" y=\"" + num(L.top - kRowHeight * L.rows[i] - 6, 6) +
             "\" fill=\"" + colour + "\" font-size=\"11\">" + xml(m.label) + "</text>\n";
        s += "  </g>\n";
    }
    s += "</g>\n";
    return s;
}

// The lines, one group a part.
std::string partsSvg(const Layout& L, const std::vector<PartTrace>& parts)
{
    std::string s;
    s += "<g class=\"parts\" fill=\"none\" stroke-width=\"2\" stroke-linejoin=\"round\">\n";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PartTrace& p = parts[i];
        // A part that never moved keeps its data, undrawn: nine lines on
        // L.top of each other at 0 would hide which of them is which.
        s += "  <g class=\"part\" data-part=\"" + xml(p.name) + "\" data-dataref=\"" + xml(p.dataref) +
             "\" stroke=\"" + kColours[i % std::size(kColours)] + "\"" +
             (atRest(p) ? " data-at-rest=\"" + std::to_string(p.stretches.front().front().value) +
                              "\" visibility=\"hidden\""
                        : std::string()) +
             ">\n";
        s += "    <title>" + xml(p.name) + "</title>\n";
        for (const auto& stretch : p.stretches) {
            s += "    <polyline points=\"";
            for (std::size_t k = 0; k < stretch.size(); ++k)
                s += (k ? " " : "") + num(L.px(stretch[k].time), 8) + "," + num(L.py(stretch[k].value), 8);
            s += "\"/>\n";
        }
        s += "  </g>\n";
    }
    s += "</g>\n";
    return s;
}

// One label a line beside the plot, then the parts at rest by name.
std::string legendSvg(const Layout& L, const std::vector<PartTrace>& parts)
{
    std::string s;
    s += "<g class=\"legend\">\n";
    const double x = kLeft + L.plotWidth + 16;
    double y = L.top + 8;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (atRest(parts[i]))
            continue;
        s += "  <g class=\"label\" data-part=\"" + xml(parts[i].name) + "\">";
        s += "<line x1=\"" + num(x, 6) + "\" x2=\"" + num(x + 22, 6) + "\" y1=\"" + num(y, 6) + "\" y2=\"" +
             num(y, 6) + "\" stroke=\"" + kColours[i % std::size(kColours)] + "\" stroke-width=\"3\"/>";
        s += "<text x=\"" + num(x + 28, 6) + "\" y=\"" + num(y + 4, 6) + "\">" + xml(parts[i].name) +
             "</text></g>\n";
        y += 20;
    }
    bool headed = false;
    for (const PartTrace& p : parts) {
        if (!atRest(p))
            continue;
        if (!headed) {
            y += 8;
            s += "  <text x=\"" + num(x, 6) + "\" y=\"" + num(y + 4, 6) + "\" fill=\"#444\">at rest " +
                 "throughout:</text>\n";
            y += 18;
            headed = true;
        }
        s += "  <g class=\"at-rest\" data-part=\"" + xml(p.name) + "\"><text x=\"" + num(x + 8, 6) +
             "\" y=\"" + num(y + 4, 6) + "\" fill=\"#777\">" + xml(p.name) + "</text></g>\n";
        y += 16;
    }
    s += "</g>\n";
    return s;
}

}  // namespace

std::string plotSvg(const Recorder& recording, const std::string& title, double framePeriod)
{
    const std::vector<Mark> marks = marksOf(recording, framePeriod);
    const Layout L = layoutOf(recording, marks);
    std::string s;
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
         "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\" data-end-time=\"" + num(recording.endTime()) +
         "\" data-time-to-x=\"" + num(kLeft) + " " + num(L.sx) + "\" data-position-to-y=\"" +
         num(L.top + kHighest * L.sy) + " " + num(-L.sy) + "\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"" + num(kLeft) + "\" y=\"20\" font-size=\"15\">" + xml(title) + "</text>\n";
    s += axesSvg(L);
    // Presses, commands and clicks under the lines, so a line is never
    // hidden by a mark.
    s += marksSvg(L, marks);
    s += partsSvg(L, recording.parts());
    s += legendSvg(L, recording.parts());
    s += "</svg>\n";
    return s;
}

}  // namespace zsim

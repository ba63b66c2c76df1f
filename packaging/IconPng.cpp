// Build-time tool: rasterises packaging/quillet.svg to the PNG sizes the
// desktop wants, and refuses to if the SVG has drifted from the picture the
// program draws for its own windows.
//
//   quillet_icon_png SVG OUTDIR SIZE...   writes OUTDIR/quillet-SIZE.png

#include <cstdio>
#include <cstdlib>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "kit/Icons.h"

namespace {

QImage renderSvg(QSvgRenderer& svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, size, size));
    return image;
}

// The share of pixels, 0..1, where some channel is off by more than a few
// steps. Premultiplied, so a colour under full transparency counts for
// nothing. Both pictures go through the same rasteriser, so the same shapes
// differ by rounding only, a step or two at antialiased edges.
double shareOfDifferentPixels(const QImage& a, const QImage& b)
{
    constexpr int Tolerance = 6;
    auto off = [](int x, int y) { return std::abs(x - y) > Tolerance; };
    long count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (off(qRed(ra[x]), qRed(rb[x])) || off(qGreen(ra[x]), qGreen(rb[x]))
                || off(qBlue(ra[x]), qBlue(rb[x])) || off(qAlpha(ra[x]), qAlpha(rb[x])))
                ++count;
        }
    }
    return double(count) / (double(a.width()) * a.height());
}

// The two draw the feather's curves in slightly different steps, which leaves
// about 0.3 % of pixels apart at 128 px; a line moved by a fifth of a unit, a
// changed colour or pen already puts well over 1 % apart.
constexpr double MaxShare = 0.005;

} // namespace

int main(int argc, char** argv)
{
    // Runs during the build, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SVG OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    if (!outDir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "%s: cannot make %s\n", argv[0], argv[2]);
        return 1;
    }

    const QIcon drawn = quillet::ui::programIcon();
    QStringList written;
    int compared = 0;
    bool agrees = true;
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 2;
        }
        const QImage image = renderSvg(svg, size);
        const QString path = outDir.filePath(QStringLiteral("quillet-%1.png").arg(size));
        if (!image.save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
        written << path;

        // Only sizes the program draws itself are compared: any other would
        // be a scaled copy, blurred, and not the drawing.
        if (!drawn.availableSizes().contains(QSize(size, size)))
            continue;
        ++compared;
        const QImage code =
            drawn.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double share =
            code.size() == image.size() ? shareOfDifferentPixels(image, code) : 1.0;
        if (share > MaxShare) {
            const QString svgName = QStringLiteral("quillet-%1-svg.png").arg(size);
            const QString codeName = QStringLiteral("quillet-%1-drawn.png").arg(size);
            image.save(outDir.filePath(svgName));
            code.save(outDir.filePath(codeName));
            std::fprintf(stderr,
                         "%s: at %d px %.2f %% of the SVG's pixels differ from programIcon() "
                         "(at most %.2f %% may); compare %s with %s in %s\n",
                         argv[0], size, 100 * share, 100 * MaxShare, qPrintable(svgName),
                         qPrintable(codeName), argv[2]);
            agrees = false;
        }
    }
    if (compared == 0) {
        std::fprintf(stderr, "%s: programIcon() is drawn at none of these sizes, so nothing "
                             "shows that the SVG still matches it\n", argv[0]);
        agrees = false;
    }
    // No icons left behind from a failed run, so the next build runs it again.
    if (!agrees) {
        for (const QString& path : written)
            QFile::remove(path);
    }
    return agrees ? 0 : 1;
}

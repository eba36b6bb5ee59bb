// Renders the home screen's mail dialog and share panel, the banner with images in its slots and
// the try-again overlay of a retry after loading to PNG, with the Qt backend offscreen:
//
//     share_render OUT_DIR
//
// Writes mail-*.png, share-*.png, banner-*.png and retrying-*.png, at phone (1080x1920) and
// tablet (1536x2048) sizes in both orientations.

#include "QtWorld.h"

#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct Size {
    const char* name;
    int width, height;
};
const Size sizes[] = {{"phone-portrait", 1080, 1920},
                      {"phone-landscape", 1920, 1080},
                      {"tablet-portrait", 1536, 2048},
                      {"tablet-landscape", 2048, 1536}};

// A stand-in advert: a coloured band with its slot number.
std::string advertPng(int slot) {
    QImage image(640, 100, QImage::Format_ARGB32);
    const QColor grounds[] = {QColor("#2B3642"), QColor("#5A9E3C"), QColor("#1F6DB0"), QColor("#B94C10")};
    image.fill(grounds[(slot - 1) % 4]);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font("DejaVu Sans", 28, QFont::Bold);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString("Sample advert %1").arg(slot));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void tapCentre(scene::QtWorld& w, pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(&w.rt->stage());
    w.rt->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    w.rt->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
}

void fillBanner(scene::QtWorld& w) {
    std::string list = "[";
    for (int k = 1; k <= 4; ++k)
        list += std::string(k > 1 ? "," : "") + R"({"link_url":"https://ads.example.test/)" +
                std::to_string(k) + R"(","image_url":"https://img.example.test/)" + std::to_string(k) +
                R"(.png"})";
    w.http.respondMatching("list_ads=1", list + "]");
    w.advance(100);
    for (int k = 1; k <= 4; ++k)
        w.http.respondMatching("img.example.test/" + std::to_string(k) + ".png", advertPng(k));
    w.advance(300);
}

void render(const std::string& dir, const std::string& name,
            const std::function<void(scene::QtWorld&)>& setUp) {
    for (const Size& size : sizes) {
        scene::QtWorld w(size.width, size.height);
        setUp(w);
        w.advance(100);
        // A turn in the set-up turns the picture too.
        bool wide = w.rt->stage().stageWidth() > w.rt->stage().stageHeight();
        int longSide = std::max(size.width, size.height), shortSide = std::min(size.width, size.height);
        std::string path = dir + "/" + name + "-" + size.name + ".png";
        bool ok =
            pv::qt::renderStageToPng(*w.rt, wide ? longSide : shortSide, wide ? shortSide : longSide, path);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: share_render OUT_DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    std::string dir = argv[1];

    render(dir, "banner", [](scene::QtWorld& w) { fillBanner(w); });
    render(dir, "mail", [](scene::QtWorld& w) {
        fillBanner(w);
        tapCentre(w, *w.home().find("emailBtn"));
    });
    render(dir, "share", [](scene::QtWorld& w) {
        fillBanner(w);
        tapCentre(w, *w.home().find("shareBtn"));
    });
    render(dir, "share-turned", [](scene::QtWorld& w) {
        tapCentre(w, *w.home().find("shareBtn"));
        bool wide = w.rt->stage().stageWidth() > w.rt->stage().stageHeight();
        w.rt->setOrientation(wide ? pv::Orientation::Default : pv::Orientation::RotatedRight);
    });
    render(dir, "retrying", [](scene::QtWorld& w) {
        w.http.failMatching("list_ads=1");
        w.advance(100);
        // The retry's first request stays unanswered, so its spinner stays up.
        w.http.clearScripts();
        tapCentre(w, *w.root->showTry()->find("tryBtn"));
        w.advance(400);
    });
    return 0;
}

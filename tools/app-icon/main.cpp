// tavik-app-icon: draws the application's icon from the robot's own pictures (a body and a face,
// placed as the app's robot figure places them: the face on a black disc at the body's face
// position), framed square around what is drawn, as one scalable SVG and as PNG files in the
// hicolor sizes:
//
//   tavik-app-icon <body.svg> <face.svg> <icon name> <output folder> <size>...
//
// writes <output>/scalable/apps/<icon name>.svg and <output>/<n>x<n>/apps/<icon name>.png for each
// size n. Runs at build time; exits non-zero with a message when a picture cannot be read.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Where the app's robot figure puts the face on a body picture (widgets/robot_figure.cpp): its
// centre at these fractions of the body's width and height, its diameter this fraction of the width.
constexpr double kFaceX = 599.0 / 1204.0;
constexpr double kFaceY = 301.0 / 582.0;
constexpr double kFaceDiameter = 45.0 / 86.0;
// The drawing fills this share of the icon's side; the rest is an even margin.
constexpr double kFill = 0.9;

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

struct Picture {
    QByteArray xml;
    QRectF viewBox;
};

std::optional<QRectF> parseViewBox(const QXmlStreamAttributes &attributes)
{
    const QStringList parts = attributes.value(QStringLiteral("viewBox"))
                                  .toString()
                                  .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (parts.size() == 4) {
        bool ok[4] = {};
        const QRectF box(parts[0].toDouble(&ok[0]), parts[1].toDouble(&ok[1]), parts[2].toDouble(&ok[2]),
                         parts[3].toDouble(&ok[3]));
        if (ok[0] && ok[1] && ok[2] && ok[3] && box.width() > 0 && box.height() > 0)
            return box;
    }
    bool okW = false, okH = false;
    const double w = attributes.value(QStringLiteral("width")).toDouble(&okW);
    const double h = attributes.value(QStringLiteral("height")).toDouble(&okH);
    if (okW && okH && w > 0 && h > 0)
        return QRectF(0, 0, w, h);
    return std::nullopt;
}

std::optional<Picture> readPicture(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    Picture picture;
    picture.xml = file.readAll();
    QXmlStreamReader reader(picture.xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("svg")
        || reader.namespaceUri() != kSvgNamespace) {
        error = path + QStringLiteral(": not an SVG picture");
        return std::nullopt;
    }
    const auto box = parseViewBox(reader.attributes());
    if (!box) {
        error = path + QStringLiteral(": no size (viewBox, or width and height)");
        return std::nullopt;
    }
    picture.viewBox = *box;
    return picture;
}

// Copies everything inside the picture's root element into `out`, in the output's own user space.
void copyContent(const Picture &picture, QXmlStreamWriter &out)
{
    QXmlStreamReader reader(picture.xml);
    reader.readNextStartElement();  // the root
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && depth == 0)
            break;
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::Characters && reader.isWhitespace())
            continue;
        else if (token == QXmlStreamReader::Comment)
            continue;
        out.writeCurrentToken(reader);
    }
}

QString number(double value)
{
    return QString::number(value, 'g', 7);
}

// The icon as SVG: the body, the face disc and the face, in the body's user space, showing `frame`.
QByteArray compose(const Picture &body, const Picture &face, const QRectF &frame)
{
    QByteArray svg;
    QXmlStreamWriter out(&svg);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(2);
    out.writeStartDocument();
    out.writeStartElement(QStringLiteral("svg"));
    out.writeDefaultNamespace(kSvgNamespace);
    out.writeAttribute(QStringLiteral("width"), QStringLiteral("512"));
    out.writeAttribute(QStringLiteral("height"), QStringLiteral("512"));
    out.writeAttribute(QStringLiteral("viewBox"), QStringList{number(frame.x()), number(frame.y()),
                                                              number(frame.width()), number(frame.height())}
                                                      .join(QLatin1Char(' ')));
    copyContent(body, out);

    const QRectF b = body.viewBox;
    const double d = b.width() * kFaceDiameter;
    const QPointF centre(b.x() + b.width() * kFaceX, b.y() + b.height() * kFaceY);
    out.writeEmptyElement(QStringLiteral("circle"));
    out.writeAttribute(QStringLiteral("cx"), number(centre.x()));
    out.writeAttribute(QStringLiteral("cy"), number(centre.y()));
    out.writeAttribute(QStringLiteral("r"), number(d / 2));
    out.writeAttribute(QStringLiteral("fill"), QStringLiteral("#000000"));

    // The face picture scaled into the disc's square.
    const QRectF f = face.viewBox;
    const double scale = d / std::max(f.width(), f.height());
    const QPointF origin(centre.x() - f.width() * scale / 2 - f.x() * scale,
                         centre.y() - f.height() * scale / 2 - f.y() * scale);
    out.writeStartElement(QStringLiteral("g"));
    out.writeAttribute(QStringLiteral("transform"), QStringLiteral("translate(%1 %2) scale(%3)")
                                                        .arg(number(origin.x()), number(origin.y()), number(scale)));
    copyContent(face, out);
    out.writeEndElement();

    out.writeEndElement();
    out.writeEndDocument();
    return svg;
}

QImage render(const QByteArray &svg, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The part of `view` where something is drawn (not fully transparent), in user units.
QRectF drawnArea(const QByteArray &svg, const QRectF &view)
{
    const double perUnit = 1024.0 / std::max(view.width(), view.height());
    const QSize size(qRound(view.width() * perUnit), qRound(view.height() * perUnit));
    const QImage image = render(svg, size);
    int left = size.width(), top = size.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRectF();
    return QRectF(view.x() + left / perUnit, view.y() + top / perUnit, (right + 1 - left) / perUnit,
                  (bottom + 1 - top) / perUnit);
}

bool write(const QString &path, const QByteArray &data, QString &error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = path + QStringLiteral(": cannot create its folder");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "tavik-app-icon: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5)
        return fail(QStringLiteral("usage: tavik-app-icon <body.svg> <face.svg> <icon name> <output folder> <size>..."));
    QList<int> sizes;
    for (const QString &text : args.mid(4)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 8 || size > 4096)
            return fail(QStringLiteral("not an icon size: ") + text);
        sizes.append(size);
    }

    QString error;
    const auto body = readPicture(args[0], error);
    if (!body)
        return fail(error);
    const auto face = readPicture(args[1], error);
    if (!face)
        return fail(error);
    const QString name = args[2];
    const QString out = args[3];

    const QRectF drawn = drawnArea(compose(*body, *face, body->viewBox), body->viewBox);
    if (drawn.isEmpty())
        return fail(args[0] + QStringLiteral(": draws nothing"));
    const double side = std::max(drawn.width(), drawn.height()) / kFill;
    const QRectF frame(drawn.center().x() - side / 2, drawn.center().y() - side / 2, side, side);
    const QByteArray icon = compose(*body, *face, frame);
    if (!QSvgRenderer(icon).isValid())
        return fail(QStringLiteral("the composed icon is not a valid SVG picture"));

    if (!write(out + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"), icon, error))
        return fail(error);
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!render(icon, QSize(size, size)).save(&buffer, "PNG"))
            return fail(QStringLiteral("cannot encode the %1 px picture").arg(size));
        const QString dir = QStringLiteral("%1x%1").arg(size);
        if (!write(out + QLatin1Char('/') + dir + QStringLiteral("/apps/") + name + QStringLiteral(".png"), png, error))
            return fail(error);
    }
    return 0;
}

// A picture on the clipboard whose encodings are made once, as it is
// copied, on a thread of their own: another program that reads it is handed
// ready bytes, and the window never stops to encode while that program
// waits.
//
// It offers PNG and BMP: both keep every pixel, and every program that
// takes pictures from the clipboard reads PNG. One thread makes the
// encodings of every copy in turn, BMP first (a plain copy of the pixels),
// then PNG; a request for one not made yet waits for it, which only a
// request in the first moments after the copy meets. A copy replaced before
// its encodings are made has the rest skipped.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <memory>

struct PictureEncodings;

class PreparedPicture : public QMimeData {
    Q_OBJECT
public:
    explicit PreparedPicture(QImage picture);
    // The encodings not made yet are skipped; one under way is finished
    // and dropped.
    ~PreparedPicture() override;

    // The picture as copied: a paste in this process takes it as it is.
    const QImage& picture() const { return picture_; }

    QStringList formats() const override;

    // The encoded bytes of mimeType, waiting until they are made; empty for
    // a format not offered (or one that could not be encoded).
    QByteArray encoded(const QString& mimeType) const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QImage picture_;
    std::shared_ptr<PictureEncodings> encodings_;
};

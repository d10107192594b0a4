// The picture of the document as the window shows it.
#pragma once

#include "core/Document.h"

#include <QImage>
#include <QWidget>

// The picture of the image, upright: pixel for pixel the buffer (byte 2
// red, byte 1 green, byte 0 blue; buffer row 0 at the bottom), without
// padding.
QImage PresentImage(const ImageDocument& doc);

// Shows a picture at 1:1 and takes its size.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

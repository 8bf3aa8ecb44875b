#include "platform/animation_object_template.h"

AnimationObjectTemplate::AnimationObjectTemplate(QWidget* parent) : QWidget(parent) {
    hide();
}

void AnimationObjectTemplate::setPicture(QImage picture) {
    const QImage::Format wanted =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // In place where the picture is ours alone and the pixel size stays: no second copy of a
    // large picture.
    if (picture.format() != wanted)
        picture.convertTo(wanted);
    picture_ = std::move(picture);
}

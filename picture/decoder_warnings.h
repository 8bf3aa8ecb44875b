#pragma once

// Qt's JPEG reader hands back a picture cut short as a success, with its missing part painted
// grey; libjpeg's "premature end of data segment" goes only to Qt's message log. While one of
// these lives, such words said on its thread are caught here, and not logged, so the loader can
// tell the user that the picture is incomplete.
class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    // The decoder ran out of picture data before the picture was whole.
    bool dataCutShort() const { return cutShort_; }

private:
    friend struct DecoderWarningsRelay;
    DecoderWarnings* outer_ = nullptr;
    bool cutShort_ = false;
};

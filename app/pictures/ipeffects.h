#ifndef IPEFFECTS_H
#define IPEFFECTS_H

struct CRAWImage;

// Integer pixel operations on CRAWImage buffers (bytes blue, green, red,
// alpha per pixel). HSV units: hue in 1/256 degree (0 <= H < 92160, -256 for
// black), saturation 0..256, value 0..255.
//
// The colour operations and the flips write the destination at the source's
// positions: they do nothing unless both buffers exist with equal sizes.
// Source and destination are distinct buffers. Rotate90 sizes its destination
// itself and throws std::bad_alloc when that fails.
class CIPEffects
{
public:
    static void RGBtoHSV(int r, int g, int b, int &h, int &s, int &v);
    static void HSVtoRGB(int &r, int &g, int &b, int h, int s, int v);

    // Per-channel factors in per cent (100 keeps the channel).
    static void ColorAdj(int blue, int green, int red, CRAWImage &src, CRAWImage &dst);
    // Hue shift in degrees, saturation and value in per cent; colorize gives
    // every pixel the shifted hue 0.
    static void HSVColorAdj(int hue, int saturation, int value, bool colorize, CRAWImage &src,
                            CRAWImage &dst);
    // Brightness -100..100, contrast 100..300 (200 keeps the picture).
    static void BRCColorAdj(int brightness, int contrast, CRAWImage &src, CRAWImage &dst);
    // Fills dst (sized by the caller) from src at (x, y); parts outside src stay.
    static void Crop(int x, int y, CRAWImage &dst, CRAWImage &src);
    // Mirror left to right.
    static void FlipH(CRAWImage &src, CRAWImage &dst);
    // Mirror top to bottom.
    static void FlipW(CRAWImage &src, CRAWImage &dst);
    // Quarter turn; dst takes the turned size.
    static void Rotate90(CRAWImage &src, CRAWImage &dst, bool clockwise);

private:
    static bool samePair(const CRAWImage &src, const CRAWImage &dst);
};

#endif // IPEFFECTS_H

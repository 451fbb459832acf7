// The program's pictures: theme icons with the drawings of src/resources as the fallback, so
// the program looks right without a desktop theme, and the drawings rendered at a fixed size.
#pragma once

#include <QIcon>

class QPixmap;
class QString;

// Makes the pictures of the resource file reachable; the library is static, so nothing would
// pull them in otherwise. Safe to call more than once; the functions below call it themselves.
void InitLumkoResources();

// The theme's icon themeName, else the drawing ":/icons/<resourceName>" (resourceName may also
// be a full resource path starting with ":/").
QIcon LumkoIcon(const char* themeName, const char* resourceName);

// A square rendering of an SVG resource, side logical pixels at the given device pixel ratio.
// A resource that is missing or not an SVG gives a null pixmap.
QPixmap SvgPixmap(const QString& resource, int side, qreal devicePixelRatio = 1.0);

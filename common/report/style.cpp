/*
 * Hands the application style's page pictures on to a report's own page style; the boundary colour
 * keeps its default grey, with or without an application style.
 */
#include "report/style.h"

#include "settings/appstyle.h"

CStyle::CStyle(const CAppStyle *appStyle)
{
    if (!appStyle)
        return;
    page.scaleImage = appStyle->page.imgScaleS;
    page.rotateImage = appStyle->page.imgRotateS;
    page.moveImage = appStyle->page.imgMoveS;
    page.scaleIconImage = appStyle->page.imgScaleI;
    page.scaleResIconImage = appStyle->page.imgScaleResI;
    page.dataFieldIcon = appStyle->page.imgDataFieldI;
    page.dataFieldTitleIcon = appStyle->page.imgDataFieldTitleI;
    page.picturePlaceholder = appStyle->page.imgRepImage;
}

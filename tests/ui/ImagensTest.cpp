#include "platform/ui/UImageList.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

// Every numbered picture exists and shows something, and no two numbers share one drawing (the
// windows tell OK, cancel, print and search apart by them).
TEST(ImageListTest, EveryNumberedPictureIsDrawnAndDistinct) {
    const TImageList& lista = ImageList();
    ASSERT_GE(lista.Count(), 12);
    QList<QImage> vistas;
    for (int i = 0; i < lista.Count(); ++i) {
        SCOPED_TRACE(i);
        const QIcon icone = lista.Picture(i);
        ASSERT_FALSE(icone.isNull());
        const QImage imagem = icone.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        bool pintada = false;
        for (int y = 0; y < imagem.height() && !pintada; ++y)
            for (int x = 0; x < imagem.width() && !pintada; ++x)
                pintada = qAlpha(imagem.pixel(x, y)) > 0;
        EXPECT_TRUE(pintada);
        EXPECT_FALSE(vistas.contains(imagem)) << "the same as an earlier picture";
        vistas << imagem;
    }
    EXPECT_TRUE(lista.Picture(-1).isNull());
    EXPECT_TRUE(lista.Picture(lista.Count()).isNull());
}

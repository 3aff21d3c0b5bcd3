#pragma once

#include <QIcon>
#include <QList>

// The button pictures the windows share, by number. A picture comes from the desktop's icon
// theme when it has one of that meaning, otherwise from a small drawing of our own, so every
// number always gives a picture.
//   0 add        1 delete     2 edit       3 exit (door)   4 first      5 last
//   6 save       7 OK (tick)  8 cancel (cross)              9 refresh
//   10 print     11 search (magnifier)
class TImageList {
public:
    TImageList();
    // An empty icon for a number outside 0..Count()-1.
    QIcon Picture(int index) const;
    int Count() const { return static_cast<int>(pictures_.size()); }

private:
    QList<QIcon> pictures_;
};

// The program's one list; built on first use (needs a QGuiApplication).
const TImageList& ImageList();

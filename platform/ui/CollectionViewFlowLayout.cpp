#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"

namespace platform {

void CollectionViewFlowLayout::prepare(CollectionView& cv) {
  items_.clear();
  headers_.clear();
  footers_.clear();
  counts_.clear();
  auto source = cv.dataSource();
  auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv.collectionDelegate());
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const Size box = cv.bounds().size;
  const int sections = source ? std::max(0, source->numberOfSections(cv)) : 0;
  double cursor = 0;
  for (int s = 0; s < sections; ++s) {
    const int n = std::max(0, source->numberOfItems(cv, s));
    counts_.push_back(n);
    const EdgeInsets in = flow ? flow->insetForSection(cv, *this, s) : sectionInset_;
    const double lineGap = flow ? flow->minimumLineSpacingForSection(cv, *this, s) : lineSpacing_;
    const double itemGap =
        flow ? flow->minimumInteritemSpacingForSection(cv, *this, s) : itemSpacing_;
    const Size header = flow ? flow->referenceSizeForHeader(cv, *this, s) : headerSize_;
    const Size footer = flow ? flow->referenceSizeForFooter(cv, *this, s) : footerSize_;

    if (vertical && header.height > 0) {
      headers_[s] = Rect(0, cursor, box.width, header.height);
      cursor += header.height;
    } else if (!vertical && header.width > 0) {
      headers_[s] = Rect(cursor, 0, header.width, box.height);
      cursor += header.width;
    }
    cursor += vertical ? in.top : in.left;
    const double available =
        vertical ? box.width - in.left - in.right : box.height - in.top - in.bottom;
    const double crossStart = vertical ? in.left : in.top;

    std::vector<Size> sizes;
    for (int i = 0; i < n; ++i)
      sizes.push_back(flow ? flow->sizeForItem(cv, *this, {s, i}) : itemSize_);
    auto crossOf = [&](Size z) { return vertical ? z.width : z.height; };
    auto alongOf = [&](Size z) { return vertical ? z.height : z.width; };

    int i = 0;
    bool firstLine = true;
    double lastGap = itemGap;  // the spacing of the line above, kept by the section's last line
    while (i < n) {
      const int start = i;
      double used = 0, thickness = 0;
      while (i < n) {
        double w = crossOf(sizes[static_cast<std::size_t>(i)]);
        double needed = i == start ? w : used + itemGap + w;
        if (i > start && needed > available + 1e-9) break;
        used = needed;
        thickness = std::max(thickness, alongOf(sizes[static_cast<std::size_t>(i)]));
        ++i;
      }
      if (!firstLine) cursor += lineGap;
      firstLine = false;
      const int count = i - start;
      // Full lines spread their items to both edges (a lone one is centred); the section's last
      // line starts at the leading edge and keeps the spacing of the line above, so its items
      // stand under that line's columns.
      double gap = count > 1 ? itemGap + (available - used) / (count - 1) : 0;
      double pos = count == 1 ? crossStart + (available - used) / 2 : crossStart;
      if (i == n) {
        pos = crossStart;
        gap = used + (lastGap - itemGap) * (count - 1) <= available + 1e-9 ? lastGap : itemGap;
      } else {
        lastGap = count > 1 ? gap : itemGap;
      }
      for (int j = start; j < i; ++j) {
        Size z = sizes[static_cast<std::size_t>(j)];
        double offset = (thickness - alongOf(z)) / 2;
        items_[{s, j}] = vertical ? Rect(pos, cursor + offset, z.width, z.height)
                                  : Rect(cursor + offset, pos, z.width, z.height);
        pos += crossOf(z) + gap;
      }
      cursor += thickness;
    }
    cursor += vertical ? in.bottom : in.right;
    if (vertical && footer.height > 0) {
      footers_[s] = Rect(0, cursor, box.width, footer.height);
      cursor += footer.height;
    } else if (!vertical && footer.width > 0) {
      footers_[s] = Rect(cursor, 0, footer.width, box.height);
      cursor += footer.width;
    }
  }
  contentSize_ = vertical ? Size{box.width, cursor} : Size{cursor, box.height};
}

}  // namespace platform

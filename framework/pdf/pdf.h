#pragma once

// The PDF layer in one include: build a Document from elements, lay it out once, then write
// it (LaidOutDocument::toPdf) or hand it to the print sink.
#include "framework/pdf/box.h"
#include "framework/pdf/document.h"
#include "framework/pdf/element.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/fonts.h"
#include "framework/pdf/image.h"
#include "framework/pdf/keep_with_next.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/page_format.h"
#include "framework/pdf/print_sink.h"
#include "framework/pdf/qr_code.h"
#include "framework/pdf/quarter_turn.h"
#include "framework/pdf/style.h"
#include "framework/pdf/table.h"
#include "framework/pdf/text.h"

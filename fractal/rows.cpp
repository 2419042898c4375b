/*
 * Computes the pixel rows of a fractal view, either directly through the extended kernels or ahead
 * of the drawing on workers. StartRows prepares the view and starts one job per row, WaitRow hands
 * out finished rows, and StopRows ends the batch. The pipeline's state is shared, so it serves one
 * view at a time.
 */
#include "fractal/rows.h"

#include "platform/workers.h"

// Callers pick views by position, with the Julia view last. Columns and rows must stay within
// kMaxColumns and kMaxRows, which size the buffers.
const FractalView FractalViews[kFractalViews] = {
    // scaleX, scaleY, ox, oy, columns, rows, px, py, julia
    {320, 240, 0, 0, 320, 240, 160, 120, false},
    {640, 480, 0, 0, 640, 480, 0, 0, false},
    {12800, 9600, 5500, 2900, 640, 480, 0, 0, false},
    {12800, 9600, 4060, 3450, 640, 480, 0, 0, false},
    {12800, 9600, 2060, 4560, 640, 480, 0, 0, false},
    {12800, 9600, 6080, 2400, 640, 480, 0, 0, false},
    {47200, 38400, 24744, 10080, 640, 480, 0, 0, false},
    {51200, 38400, 25600, 9600, 640, 480, 0, 0, false},
    {5120, 3840, 2860, 250, 640, 480, 0, 0, false},
    {700, 940, 154, 112, 640, 480, 0, 0, true},
};

void ReferenceRow(const FractalView& view, uint16_t j, uint8_t* out) {
  const uint16_t rowValue = static_cast<uint16_t>(j + view.oy);
  for (uint16_t i = 0; i < view.columns; ++i) {
    const uint16_t columnValue = static_cast<uint16_t>(i + view.ox);
    out[i] = view.julia ? ExtendedJulia(view.scaleX, view.scaleY, kJuliaCr, kJuliaCi, rowValue,
                                        columnValue)
                        : ExtendedMandelbrot(view.scaleX, view.scaleY, columnValue, rowValue);
  }
}

void PrepareView(const FractalView& view, PreparedView& prepared) {
  prepared.view = view;
  prepared.cr = kJuliaCr;
  prepared.ci = kJuliaCi;
  for (uint16_t i = 0; i < view.columns; ++i) {
    const uint16_t a = static_cast<uint16_t>(i + view.ox);
    // Julia columns run along the imaginary axis, so they take scaleY, and the rows below take
    // scaleX.
    prepared.columnStart[i] = view.julia ? JuliaIm(view.scaleY, a) : MandelbrotRe(view.scaleX, a);
  }
  for (uint16_t j = 0; j < view.rows; ++j) {
    const uint16_t b = static_cast<uint16_t>(j + view.oy);
    prepared.rowStart[j] = view.julia ? JuliaRe(view.scaleX, b) : MandelbrotIm(view.scaleY, b);
  }
}

namespace {

PreparedView pipelineView;
// Each job writes only its own row, so jobs never share a destination.
uint8_t pipelineRows[kMaxRows][kMaxColumns];
WorkBatch pipelineBatch;

void ComputePipelineRow(void*, int j) {
  ComputeRow(pipelineView, static_cast<uint16_t>(j), pipelineRows[j]);
}

}  // namespace

void StartRows(const FractalView& view) {
  // Must precede StartWork, because the jobs read pipelineView.
  PrepareView(view, pipelineView);
  pipelineBatch.job = ComputePipelineRow;
  pipelineBatch.context = nullptr;
  pipelineBatch.count = view.rows;
  StartWork(pipelineBatch);
}

const uint8_t* WaitRow(uint16_t j) {
  WaitForItem(pipelineBatch, j);
  // Points into the shared buffer, which the next view overwrites.
  return pipelineRows[j];
}

void StopRows() {
  StopWork(pipelineBatch);
}

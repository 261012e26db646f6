/*
 * Provides a test fixture for a filter graph on a manual reference clock, in which a PCM push
 * source feeds the effect filter and the effect filter feeds a PCM sink. Tests call Build, or
 * Create and then ConnectMain, to make and link the three filters, Pause to start the graph, and
 * PlayerChain to install the equalizer, dynamic amplifier and compressor, keeping their interfaces
 * in eq, amp and comp. The clock member is created before SetUp runs and given to the graph as its
 * system clock. TearDown stops the graph whenever SetUp obtained a media control.
 */
#pragma once
// A graph on a manual clock around the effect filter: PCM push source ->
// TDCDSPFilter -> PCM sink, with helpers for the player's chain.

#include <gtest/gtest.h>

#include "audio/dsp_filter.h"
#include "directshow/filter_graph.h"
#include "directshow/manual_clock.h"
#include "dsp/dsp_interfaces.h"
#include "dsp_test_filters.h"

namespace dsptest {

// One millisecond in REFERENCE_TIME units, so tests can write durations as n * kMs.
inline constexpr REFERENCE_TIME kMs = MILLISECONDS;

class DspGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilterGraphOptions options;
    // The clock is created by its member initializer before SetUp runs, so the graph times
    // everything by it.
    options.systemClock = ComPtr<IReferenceClock>(clock.get());
    graph = CreateFilterGraph(options);
    control = graph.As<IMediaControl>();
  }

  void TearDown() override {
    if (control) control->Stop();
  }

  static ComPtr<IPin> Pin(IBaseFilter* filter, const char16_t* id) {
    ComPtr<IPin> pin;
    filter->FindPin(id, pin.Put());
    return pin;
  }

  // Creates the three filters (one source pin per type) and adds them.
  void Create(std::vector<TBCMediaType> types, TDCDSPFilterOptions options = {}) {
    source = MakeCom<TPcmPushSource>(std::move(types));
    dsp = MakeCom<TDCDSPFilter>("Audio DSP Manager", std::move(options));
    dspControl = dsp.As<IDCDSPFilterInterface>();
    sink = MakeCom<TPcmSink>();
    // ASSERT in a void helper returns only from the helper, so callers must check for fatal
    // failures before going on.
    ASSERT_EQ(graph->AddFilter(source.get(), u"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(dsp.get(), u"DSP"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.get(), u"sink"), S_OK);
  }

  // source "Out0" -> DSP "In", DSP "Out" -> sink "In".
  void Build(TBCMediaType type = PcmType(44100, 2, 16), TDCDSPFilterOptions options = {}) {
    std::vector<TBCMediaType> types;
    types.push_back(std::move(type));
    // The filter options are moved into the DSP filter, which Create builds.
    Create(std::move(types), std::move(options));
    ConnectMain();
  }

  void ConnectMain() {
    ASSERT_EQ(graph->Connect(Pin(source.get(), u"Out0").get(), Pin(dsp.get(), u"In").get()), S_OK);
    ASSERT_EQ(graph->Connect(Pin(dsp.get(), u"Out").get(), Pin(sink.get(), u"In").get()), S_OK);
  }

  void Pause() { ASSERT_TRUE(SUCCEEDED(control->Pause())); }

  // The player's chain: equalizer (off), dynamic amplifier (on), compressor
  // (off).
  void PlayerChain() {
    // Clearing first makes indices 0 to 2 hold exactly these three effects.
    ASSERT_EQ(dspControl->set_RemoveAllFilters(), S_OK);
    ASSERT_EQ(dspControl->set_AddFilter(0, TDCFilterType::ftEqualizer), S_OK);
    ASSERT_EQ(dspControl->set_AddFilter(1, TDCFilterType::ftDynamicAmplify), S_OK);
    ASSERT_EQ(dspControl->set_AddFilter(2, TDCFilterType::ftCompressor), S_OK);
    eq = Interface<IDCEqualizer>(0);
    amp = Interface<IDCDynamicAmplify>(1);
    comp = Interface<IDCCompressor>(2);
    ASSERT_TRUE(eq && amp && comp);
    // These enabled states match the player's: only the dynamic amplifier is on.
    eq->set_Enabled(BOOL_FALSE);
    amp->set_Enabled(BOOL_TRUE);
    comp->set_Enabled(BOOL_FALSE);
  }

  template <class I>
  ComPtr<I> Interface(LONG index) {
    ComPtr<IUnknown> unk;
    // Any result but S_OK, S_FALSE included, counts as no filter at that index; the As call can
    // also yield null.
    if (dspControl->get_FilterInterface(index, unk.Put()) != S_OK) return nullptr;
    return unk.As<I>();
  }

  ComPtr<TBCManualClock> clock = MakeCom<TBCManualClock>();
  ComPtr<IFilterGraph2> graph;
  ComPtr<IMediaControl> control;
  ComPtr<TPcmPushSource> source;
  ComPtr<TDCDSPFilter> dsp;
  ComPtr<IDCDSPFilterInterface> dspControl;
  ComPtr<TPcmSink> sink;
  ComPtr<IDCEqualizer> eq;
  ComPtr<IDCDynamicAmplify> amp;
  ComPtr<IDCCompressor> comp;
};

}  // namespace dsptest

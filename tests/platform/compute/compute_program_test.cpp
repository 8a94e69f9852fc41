/*
 * Runs one small scaling kernel, written both as GLSL and as a C++ function, and holds the CPU and
 * GPU backends to the same results and the same error messages. A test makes a program from the
 * kernel's definition, binds buffers and sets parameters by name, dispatches, then reads the
 * buffers back. The current GL context is shared state behind all of this: it decides what Auto
 * picks and which GPU objects can be used, so the order in which contexts are made, switched and
 * destroyed matters. Further tests cover buffers alone, the choice of backend, and cases only a
 * GPU has.
 */
#include "fixture/gl_required.h"
#include "platform/compute/compute_program.h"
#include "platform/core/log.h"
#include "platform/render/gl_context.h"

#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Engine::ComputeBackend;
using Engine::ComputeBuffer;
using Engine::ComputeKernelDefinition;
using Engine::ComputeProgram;
using Engine::GlContext;
using Engine::ThreadGroupSize;
using Engine::Log::Capture;
using Engine::Log::Level;

// A kernel small enough to check by hand, in both forms: floats[i] *= Factor, ints[i] += Offset.
const char* const kScaleGlsl = R"glsl(#version 310 es
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
uniform float Factor;
uniform int Offset;
layout(std430, binding = 0) buffer Floats { float floats[]; };
layout(std430, binding = 1) buffer Ints { int ints[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < uint(floats.length())) { floats[i] = floats[i] * Factor; }
    if (i < uint(ints.length())) { ints[i] = ints[i] + Offset; }
}
)glsl";

// Must give the same results as the GLSL form. The index runs over all threads of the dispatch, as
// gl_GlobalInvocationID.x does: two groups of 64 make 0 to 127. The two checks then skip 100 to
// 127 for 100 floats and 70 to 127 for 70 ints, since whole groups overshoot the buffers.
void ScaleOnCpu(const Engine::CpuKernelInvocation& invocation) {
    const Engine::CpuBufferView floats = invocation.GetBuffer("Floats");
    const Engine::CpuBufferView ints = invocation.GetBuffer("Ints");
    for (std::uint64_t i = 0; i < invocation.ThreadsX(); ++i) {
        if (i < static_cast<std::uint64_t>(floats.count)) {
            floats.As<float>()[i] = floats.As<float>()[i] * invocation.GetFloat("Factor");
        }
        if (i < static_cast<std::uint64_t>(ints.count)) {
            ints.As<int>()[i] = ints.As<int>()[i] + invocation.GetInt("Offset");
        }
    }
}

// Returns a fresh definition each time, so a test can spoil one field of its copy without
// affecting the others. The parameter and buffer names must match those used in both kernel forms.
ComputeKernelDefinition ScaleKernel() {
    ComputeKernelDefinition definition;
    definition.programName = "TestScale";
    definition.kernelName = "Scale";
    // Has to agree with the local_size values in the shader; a mismatch is logged as an error and
    // the shader's size is used.
    definition.groupSize = {64, 1, 1};
    definition.floatParameters = {"Factor"};
    definition.intParameters = {"Offset"};
    definition.buffers = {"Floats", "Ints"};
    definition.glslSource = kScaleGlsl;
    definition.cpu = ScaleOnCpu;
    return definition;
}

int Errors(const Capture& log) {
    int errors = 0;
    for (const auto& entry : log.Entries()) {
        errors += entry.level == Level::Error ? 1 : 0;
    }
    return errors;
}

// Element i holds i + 1, so Ramp(3) is 1, 2, 3. No element is zero, so a multiplication that was
// skipped or wrongly applied shows up everywhere.
std::vector<float> Ramp(int count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

// The element count comes from the byte size, not the buffer's own stride: 3 elements of 8 bytes
// read as 6 floats. EXPECT is used because a fatal assert cannot appear in a function that returns
// a value.
template <class T> std::vector<T> Read(const ComputeBuffer& buffer) {
    std::vector<T> values(buffer.SizeBytes() / sizeof(T));
    EXPECT_TRUE(buffer.GetData(std::span<T>(values)));
    return values;
}

// Every contract case runs once per backend; the GPU runs need a headless context.
class ComputeContract : public ::testing::TestWithParam<ComputeBackend> {
protected:
    void SetUp() override {
        if (GetParam() == ComputeBackend::Gpu) {
            SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable());
            // Creating the context also makes it current, which the GPU program and the buffers
            // made later rely on. Its size does not matter, as nothing is drawn.
            context = GlContext::CreateHeadless(4, 4);
            ASSERT_NE(context, nullptr);
        }
        program = ComputeProgram::Create(ScaleKernel(), GetParam());
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->Backend(), GetParam());
        // Tests count errors from zero, without anything logged during set-up.
        log.Clear();
    }

    // 100 floats and 70 ints (not multiples of the group width), bound and parameterised.
    void Bind(ComputeBuffer& floats, ComputeBuffer& ints) {
        // Factor and Offset are left to the caller, which the test of unset parameters depends on.
        // A failed assert in here leaves only this helper; the test itself carries on.
        const auto ramp = Ramp(100);
        ASSERT_TRUE(floats.SetData(std::span<const float>(ramp)));
        const std::vector<int> counts(70, 5);
        ASSERT_TRUE(ints.SetData(std::span<const int>(counts)));
        ASSERT_TRUE(program->SetBuffer(0, "Floats", floats));
        ASSERT_TRUE(program->SetBuffer(0, "Ints", ints));
    }

    // Members are destroyed in reverse order, so the program goes while its context still exists,
    // and the log outlives both.
    Capture log;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<ComputeProgram> program;
};

TEST_P(ComputeContract, DispatchRunsTheKernelOverEveryElementAndNoFurther) {
    ComputeBuffer floats(100, 4);
    ComputeBuffer ints(70, 4);
    EXPECT_EQ(floats.Backend(), GetParam()); // Auto follows the current context
    Bind(floats, ints);
    ASSERT_TRUE(program->SetFloat(0, "Factor", 2.5f));
    ASSERT_TRUE(program->SetInt(0, "Offset", -3));
    const ThreadGroupSize size = program->GetKernelThreadGroupSizes(0);
    EXPECT_EQ(size, (ThreadGroupSize{64, 1, 1}));
    // One group would reach only 64 elements, so two are needed. The 28 threads beyond the floats
    // and 58 beyond the ints must write nothing.
    ASSERT_TRUE(program->Dispatch(0, 2, 1, 1)); // 128 threads for 100 elements

    const auto out = Read<float>(floats);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Exact comparison is fine here: each product, from 2.5 up to 250, is a multiple of 0.5
        // that a float holds exactly.
        EXPECT_EQ(out[i], static_cast<float>(i + 1) * 2.5f) << i;
    }
    // Each int started at 5, and 5 - 3 = 2 also shows that the kernel ran once per element.
    EXPECT_EQ(Read<int>(ints), std::vector<int>(70, 2));
    EXPECT_EQ(Errors(log), 0);

    // Parameters stay set: a second dispatch applies them again.
    ASSERT_TRUE(program->Dispatch(0, 2, 1, 1));
    // Element 3 started at 4, so two passes give 4 * 2.5 * 2.5 = 25.
    EXPECT_EQ(Read<float>(floats)[3], 4.0f * 2.5f * 2.5f);
}

TEST_P(ComputeContract, ParametersNeverSetReadAsZero) {
    ComputeBuffer floats(100, 4);
    ComputeBuffer ints(70, 4);
    Bind(floats, ints);
    ASSERT_TRUE(program->Dispatch(0, 2, 1, 1));
    // A Factor of zero wipes the floats, while an Offset of zero leaves the ints at 5.
    EXPECT_EQ(Read<float>(floats), std::vector<float>(100, 0.0f));
    EXPECT_EQ(Read<int>(ints), std::vector<int>(70, 5));
}

// A buffer reads as zeros until written, to GetData and to kernels, and a write of its first
// elements leaves the rest zero.
TEST_P(ComputeContract, UnwrittenElementsAreZeros) {
    ComputeBuffer untouched(70, 4);
    EXPECT_EQ(Read<int>(untouched), std::vector<int>(70, 0));

    ComputeBuffer floats(100, 4);
    const std::vector<float> head{1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(floats.SetData(std::span<const float>(head)));
    // Never written from the CPU side, so the 7 expected below is 0 + Offset and proves that the
    // kernel itself saw zeros.
    ComputeBuffer ints(70, 4);
    ASSERT_TRUE(program->SetBuffer(0, "Floats", floats));
    ASSERT_TRUE(program->SetBuffer(0, "Ints", ints));
    ASSERT_TRUE(program->SetFloat(0, "Factor", 2.0f));
    ASSERT_TRUE(program->SetInt(0, "Offset", 7));
    ASSERT_TRUE(program->Dispatch(0, 2, 1, 1));
    std::vector<float> doubled(100, 0.0f);
    doubled[0] = 2.0f;
    doubled[1] = 4.0f;
    doubled[2] = 6.0f;
    EXPECT_EQ(Read<float>(floats), doubled);
    EXPECT_EQ(Read<int>(ints), std::vector<int>(70, 7));
}

TEST_P(ComputeContract, KernelIsIndexZeroOnly) {
    EXPECT_EQ(program->FindKernel("Scale"), 0);
    EXPECT_EQ(program->FindKernel("CSMain"), -1);
    EXPECT_EQ(program->GetKernelThreadGroupSizes(1), ThreadGroupSize{});
    EXPECT_FALSE(program->SetFloat(1, "Factor", 1.0f));
    EXPECT_FALSE(program->Dispatch(-1, 1, 1, 1));
    const std::string prefix =
        "ComputeProgram \"TestScale\" (" + std::string(Engine::ToString(GetParam())) + "): ";
    EXPECT_EQ(log.Count(Level::Error, prefix + "has no kernel \"CSMain\""), 1);
    EXPECT_EQ(log.Count(Level::Error, prefix + "Dispatch with kernel index -1; the program has "
                                               "only kernel 0"),
              1);
    // One error for each refused call: the unknown kernel name, the group size query, SetFloat and
    // Dispatch.
    EXPECT_EQ(Errors(log), 4);
}

// Each row is a mistake the caller can make; none may crash, run the kernel or touch data.
TEST_P(ComputeContract, RefusesBadCallsWithAnErrorAndLeavesBuffersAlone) {
    ComputeBuffer floats(100, 4);
    ComputeBuffer ints(70, 4);
    const auto ramp = Ramp(100);
    ASSERT_TRUE(floats.SetData(std::span<const float>(ramp)));
    // A factor other than 1 is needed here: with it, any kernel run that should have been refused
    // would change the floats.
    ASSERT_TRUE(program->SetFloat(0, "Factor", 2.0f));

    EXPECT_FALSE(program->SetFloat(0, "Factr", 1.0f));    // unknown name
    EXPECT_FALSE(program->SetFloat(0, "Offset", 1.0f));   // an int parameter
    EXPECT_FALSE(program->SetInt(0, "Factor", 1));        // a float parameter
    EXPECT_FALSE(program->SetBuffer(0, "Other", floats)); // unknown buffer
    ComputeBuffer invalid(0, 4);
    EXPECT_FALSE(program->SetBuffer(0, "Ints", invalid));
    ASSERT_TRUE(program->SetBuffer(0, "Floats", floats));
    EXPECT_FALSE(program->Dispatch(0, 2, 1, 1)); // "Ints" never set
    EXPECT_GT(Errors(log), 0);

    ASSERT_TRUE(program->SetBuffer(0, "Ints", ints));
    EXPECT_FALSE(program->Dispatch(0, -1, 1, 1));
    // 2^30 groups of 64 threads are 2^36 threads, more than a 32-bit index can count.
    EXPECT_FALSE(program->Dispatch(0, 1 << 30, 1, 1));
    EXPECT_TRUE(program->Dispatch(0, 0, 1, 1)); // nothing to run is no error
    EXPECT_EQ(Read<float>(floats), ramp);

    // The binding was accepted while the buffer was valid, so the release can only be noticed at
    // the dispatch.
    ints.Release();
    log.Clear();
    EXPECT_FALSE(program->Dispatch(0, 2, 1, 1));
    EXPECT_EQ(log.Count(Level::Error, "ComputeProgram \"TestScale\" (" +
                                          std::string(Engine::ToString(GetParam())) +
                                          "): buffer \"Ints\" was released before the dispatch"),
              1);
    EXPECT_EQ(Read<float>(floats), ramp);
}

// The generator turns the backend's name into the test's suffix, which GoogleTest requires to be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Backends, ComputeContract,
                         ::testing::Values(ComputeBackend::Cpu, ComputeBackend::Gpu),
                         [](const auto& info) {
                             return std::string(Engine::ToString(info.param));
                         });

TEST(ComputeBuffer, RefusesShapesNoKernelCanRead) {
    Capture log;
    // In turn: no elements, a negative count, no stride, a stride that is not a multiple of 4, and
    // 2^30 * 8 = 2^33 bytes, too many for a 32-bit size. Each logs one error.
    for (const auto& [count, stride] :
         std::vector<std::pair<int, int>>{{0, 4}, {-1, 4}, {4, 0}, {4, 6}, {1 << 30, 8}}) {
        ComputeBuffer buffer(count, stride, ComputeBackend::Cpu);
        EXPECT_FALSE(buffer.IsValid()) << count << " x " << stride;
        EXPECT_EQ(buffer.SizeBytes(), 0u);
    }
    EXPECT_EQ(Errors(log), 5);
}

TEST(ComputeBuffer, CopiesWithinItsSizeOnly) {
    Capture log;
    ComputeBuffer buffer(3, 8, ComputeBackend::Cpu);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.SizeBytes(), 24u);
    std::vector<float> values{1, 2, 3, 4, 5, 6, 7};
    // 7 floats are 28 bytes against a size of 24. The write is refused whole, not cut short, so
    // the buffer still reads as zeros.
    EXPECT_FALSE(buffer.SetData(values.data(), 28)); // one float too many
    EXPECT_EQ(Read<float>(buffer), std::vector<float>(6, 0.0f));
    EXPECT_TRUE(buffer.SetData(values.data(), 8)); // a prefix
    EXPECT_EQ(Read<float>(buffer), (std::vector<float>{1, 2, 0, 0, 0, 0}));
    float out[8];
    EXPECT_FALSE(buffer.GetData(out, sizeof(out)));
    EXPECT_FALSE(buffer.SetData(nullptr, 4));
    buffer.Release();
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_FALSE(buffer.GetData(out, 4));
    // The oversized write, the oversized read of 32 bytes, the null source and the read after
    // Release.
    EXPECT_EQ(Errors(log), 4);
}

TEST(ComputeBuffer, GpuBufferNeedsACurrentContext) {
    // A current context would make the GPU buffer valid and turn Auto to the GPU, so nothing below
    // would hold.
    if (GlContext::Current() != nullptr) {
        GTEST_SKIP() << "a context is current";
    }
    Capture log;
    ComputeBuffer buffer(4, 4, ComputeBackend::Gpu);
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_EQ(log.Count(Level::Error, "ComputeBuffer: a GPU buffer needs a current GL context"), 1);
    ComputeBuffer automatic(4, 4);
    EXPECT_EQ(automatic.Backend(), ComputeBackend::Cpu);
}

TEST(ComputeProgramFactory, PicksTheGpuWhenAContextIsCurrentElseTheCpu) {
    ComputeProgram::Register(ScaleKernel());
    EXPECT_TRUE(ComputeProgram::IsRegistered("TestScale"));
    // Made before any context exists. This half also comes before the GL check, so it runs on
    // machines without GL.
    auto cpu = ComputeProgram::Create("TestScale");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->Backend(), ComputeBackend::Cpu);
    SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable());
    auto context = GlContext::CreateHeadless(4, 4);
    ASSERT_NE(context, nullptr);
    auto gpu = ComputeProgram::Create("TestScale");
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->Backend(), ComputeBackend::Gpu);
    EXPECT_EQ(gpu->Name(), "TestScale");
}

// Kernels run on the CPU twin where a "GPU" is the CPU itself.
TEST(ComputeProgramFactory, FastestBackendLeavesSoftwareRasterisersToTheCpu) {
    EXPECT_EQ(Engine::FastestBackend(), ComputeBackend::Cpu); // no context
    // A plain condition and not a skip, so the check above still counts as a pass where there is
    // no GL.
    if (GlContext::HeadlessAvailable()) {
        auto context = GlContext::CreateHeadless(4, 4);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Engine::FastestBackend(),
                  context->IsSoftwareRasteriser() ? ComputeBackend::Cpu : ComputeBackend::Gpu)
            << context->Renderer();
    }
}

TEST(ComputeProgramFactory, UnknownProgramsAndMissingFormsGiveNull) {
    Capture log;
    EXPECT_EQ(ComputeProgram::Create("NoSuchProgram"), nullptr);
    EXPECT_EQ(
        log.Count(Level::Error, "ComputeProgram: no program named \"NoSuchProgram\" is registered"),
        1);
    // Each definition breaks one thing: the first has no CPU function for the backend asked for,
    // the second has groups without threads.
    ComputeKernelDefinition gpuOnly = ScaleKernel();
    gpuOnly.cpu = nullptr;
    EXPECT_EQ(ComputeProgram::Create(gpuOnly, ComputeBackend::Cpu), nullptr);
    ComputeKernelDefinition flat = ScaleKernel();
    flat.groupSize = {0, 1, 1};
    EXPECT_EQ(ComputeProgram::Create(flat, ComputeBackend::Cpu), nullptr);
}

// GPU-only behaviour: shader errors, staging between backends, the owning context.
class GpuCompute : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_GL(GlContext::HeadlessAvailable());
        context = GlContext::CreateHeadless(4, 4);
        ASSERT_NE(context, nullptr);
    }

    // Programs and buffers in these tests are locals, so they are normally destroyed before the
    // context held here.
    Capture log;
    std::unique_ptr<GlContext> context;
};

TEST_F(GpuCompute, ShaderErrorsAreLoggedAndAutoFallsBackToTheCpu) {
    ComputeKernelDefinition broken = ScaleKernel();
    // The version and layout lines are valid; only the undeclared name in main stops the shader
    // from compiling.
    broken.glslSource = "#version 310 es\nlayout(local_size_x = 64) in;\nvoid main() { oops; }\n";
    EXPECT_EQ(ComputeProgram::Create(broken, ComputeBackend::Gpu), nullptr);
    bool compileError = false;
    for (const auto& entry : log.Entries()) {
        // Searches for part of the message, since the full text may carry more than this fixed
        // phrase.
        compileError = compileError ||
                       (entry.level == Level::Error &&
                        entry.text.find("compute shader does not compile") != std::string::npos);
    }
    EXPECT_TRUE(compileError);

    log.Clear();
    // The same definition gives null when the GPU is asked for by name, but Auto may use the CPU
    // function instead.
    auto fallback = ComputeProgram::Create(broken, ComputeBackend::Auto);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Backend(), ComputeBackend::Cpu);
    EXPECT_EQ(
        log.Count(Level::Error, "ComputeProgram \"TestScale\": falling back to the CPU kernel"), 1);
    // The fallback still works with the GPU buffers Auto makes while the context is current.
    ComputeBuffer floats(100, 4);
    ComputeBuffer ints(70, 4);
    ASSERT_EQ(floats.Backend(), ComputeBackend::Gpu);
    const auto ramp = Ramp(100);
    floats.SetData(std::span<const float>(ramp));
    fallback->SetBuffer(0, "Floats", floats);
    fallback->SetBuffer(0, "Ints", ints);
    fallback->SetFloat(0, "Factor", 3.0f);
    ASSERT_TRUE(fallback->Dispatch(0, 2, 1, 1));
    // The last element started at 100 and Factor is 3. Offset was never set, so the ints stay as
    // they were.
    EXPECT_EQ(Read<float>(floats)[99], 300.0f);
}

TEST_F(GpuCompute, DeclaredGroupSizeMustMatchTheShader) {
    ComputeKernelDefinition wrong = ScaleKernel();
    wrong.groupSize = {32, 1, 1};
    auto program = ComputeProgram::Create(wrong, ComputeBackend::Gpu);
    ASSERT_NE(program, nullptr);
    // The mismatch does not stop creation: the program is usable with the shader's 64, and the
    // wrong 32 is only reported.
    EXPECT_EQ(program->GetKernelThreadGroupSizes(0).x, 64u); // the shader's own size counts
    EXPECT_GT(Errors(log), 0);
}

TEST_F(GpuCompute, GpuProgramTakesCpuBuffers) {
    auto program = ComputeProgram::Create(ScaleKernel(), ComputeBackend::Gpu);
    ASSERT_NE(program, nullptr);
    ComputeBuffer floats(100, 4, ComputeBackend::Cpu);
    ComputeBuffer ints(70, 4, ComputeBackend::Cpu);
    const auto ramp = Ramp(100);
    floats.SetData(std::span<const float>(ramp));
    program->SetBuffer(0, "Floats", floats);
    program->SetBuffer(0, "Ints", ints);
    program->SetFloat(0, "Factor", 0.5f);
    program->SetInt(0, "Offset", 7);
    ASSERT_TRUE(program->Dispatch(0, 2, 1, 1));
    // Element 9 started at 10, and 10 * 0.5 = 5. The result has to be back in the CPU buffer after
    // the dispatch, without a further call by the test.
    EXPECT_EQ(Read<float>(floats)[9], 5.0f);
    EXPECT_EQ(Read<int>(ints), std::vector<int>(70, 7));
    EXPECT_EQ(Errors(log), 0);
}

TEST_F(GpuCompute, DispatchNeedsTheProgramsOwnContext) {
    auto program = ComputeProgram::Create(ScaleKernel(), ComputeBackend::Gpu);
    ASSERT_NE(program, nullptr);
    // Auto makes these GPU buffers in the fixture's context, so they are tied to it just as the
    // program is.
    ComputeBuffer floats(100, 4);
    ComputeBuffer ints(70, 4);
    program->SetBuffer(0, "Floats", floats);
    program->SetBuffer(0, "Ints", ints);

    auto other = GlContext::CreateHeadless(4, 4); // now current instead
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(program->Dispatch(0, 1, 1, 1));
    EXPECT_EQ(log.Count(Level::Error, "ComputeProgram \"TestScale\" (Gpu): Dispatch needs the GL "
                                      "context the program was made in"),
              1);
    float out[4];
    // The buffer refuses too: its contents belong to the first context, not to the one now
    // current.
    EXPECT_FALSE(floats.GetData(out, sizeof(out)));

    // The refused dispatch did no lasting harm: once its own context is current again, the same
    // program runs with the bindings it already had.
    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_TRUE(program->Dispatch(0, 1, 1, 1));
    // The context goes first; the program and buffers then release nothing into the other one.
    context.reset();
    // With a live context current, a late release of the program's GL objects would hit whatever
    // has the same ids there. The buffers go later still, after this context, since locals are
    // destroyed in reverse order.
    ASSERT_TRUE(other->MakeCurrent());
    program.reset();
}

} // namespace

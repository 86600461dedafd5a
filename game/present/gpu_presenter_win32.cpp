// Section index: COM references and failure text; embedded shader; device creation;
// present; capture; reset.

#include "game/present/gpu_presenter_win32.hpp"

#include <windows.h>
#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

// --- COM references and failure text -------------------------------------------------------

template <class T>
class ComRef {
public:
    ComRef() = default;
    // Each ComRef owns one reference; a copied pointer would be released twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { release(); }
    void release() {
        if (pointer_) pointer_->Release();
        pointer_ = nullptr;
    }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    // For COM out-parameters. The old reference is dropped first, so the earlier object is gone
    // even when the creation call then fails.
    T** put() {
        release();
        return &pointer_;
    }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

// Turns a failing HRESULT into an exception with the code as unsigned decimal: 0x80004005 reads
// 2147500037. Success codes other than S_OK pass.
void check(HRESULT result, const char* step) {
    if (FAILED(result))
        throw std::runtime_error(std::string(step) + " failed (" + std::to_string(static_cast<unsigned long>(static_cast<std::uint32_t>(result))) + ")");
}

// --- embedded shader ------------------------------------------------------------------------
// Kept to what Wine's run-time compiler accepts as well: no user functions, no ?:, no discard,
// no GetDimensions. The image size comes in as the macros IMAGE_WIDTH and IMAGE_HEIGHT, so the
// pixel stage is compiled again when the image size changes (in practice once). The overlay
// choice is a multiplication by 0 or 1 so the chosen colour passes unchanged.

constexpr char shaderSource[] = R"(
Texture2D<float4> image : register(t0);
Texture2D<float4> overlay : register(t1);

struct Varyings {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

Varyings vertex(uint id : SV_VertexID) {
    Varyings v;
    v.uv = float2((id * 2) & 2, id & 2);
    v.position = float4(v.uv.x * 2.0 - 1.0, 1.0 - v.uv.y * 2.0, 0.0, 1.0);
    return v;
}

float4 pixel(Varyings v) : SV_Target {
    float2 size = float2(IMAGE_WIDTH, IMAGE_HEIGHT);
    int2 texel = int2(clamp(floor(v.uv * size), float2(0.0, 0.0), size - 1.0));
    float4 top = overlay.Load(int3(texel, 0));
    float4 base = image.Load(int3(texel, 0));
    float useTop = (float)(top.a > 0.5);
    return float4(top.rgb * useTop + base.rgb * (1.0 - useTop), 1.0);
}
)";

using CompileFunction = HRESULT(WINAPI*)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR,
                                         LPCSTR, UINT, UINT, ID3DBlob**, ID3DBlob**);

// The platform's HLSL compiler, loaded when first needed and kept for the process.
CompileFunction shaderCompiler() {
    // Initialised once per process, and a failed load is remembered as well: later calls throw
    // again without another attempt.
    static HMODULE module = LoadLibraryW(L"d3dcompiler_47.dll");
    if (!module) throw std::runtime_error("GPU shader compiler unavailable");
    const auto function = reinterpret_cast<CompileFunction>(reinterpret_cast<void*>(GetProcAddress(module, "D3DCompile")));
    if (!function) throw std::runtime_error("GPU shader compiler unavailable");
    return function;
}

void compile(const char* entry, const char* profile, std::int32_t imageWidth, std::int32_t imageHeight, ComRef<ID3DBlob>& code) {
    // The ".0" makes the macros float literals, so a width of 512 reaches the shader as 512.0.
    // Both strings must outlive the compile call, because the macro table only points into them.
    const std::string width = std::to_string(imageWidth) + ".0", height = std::to_string(imageHeight) + ".0";
    const D3D_SHADER_MACRO macros[] = {{"IMAGE_WIDTH", width.c_str()}, {"IMAGE_HEIGHT", height.c_str()}, {nullptr, nullptr}};
    ComRef<ID3DBlob> errors;
    const HRESULT result = shaderCompiler()(shaderSource, sizeof shaderSource - 1, "VornSpatialUpscale", macros, nullptr,
                                            entry, profile, D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3, 0,
                                            code.put(), errors.put());
    // Warnings that accompany a successful compile are dropped; the message is read only on
    // failure.
    if (SUCCEEDED(result) && code) return;
    std::string message;
    if (errors && errors->GetBufferSize() > 0)
        message.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    while (!message.empty() && (message.back() == '\0' || message.back() == '\n' || message.back() == '\r')) message.pop_back();
    // The compiler's own text, stripped of trailing zeros and line breaks, becomes the exception
    // message; the generic one serves when there is none.
    throw std::runtime_error(message.empty() ? "GPU shader compilation failed" : message);
}

} // namespace

// Everything tied to one window's device. The sizes kept beside the objects tell present() which
// objects are out of date; 0 means not made yet and never equals a requested size, since
// checkPresentArguments admits only positive ones.
struct GpuPresenter::Impl {
    // Declared in creation order; reset() releases them in reverse.
    ComRef<ID3D11Device> device;
    ComRef<ID3D11DeviceContext> context;
    ComRef<IDXGISwapChain> swapChain;
    ComRef<ID3D11RenderTargetView> renderTarget;
    ComRef<ID3D11VertexShader> vertexShader;
    ComRef<ID3D11PixelShader> pixelShader;
    ComRef<ID3D11Texture2D> imageTexture;
    ComRef<ID3D11Texture2D> overlayTexture;
    ComRef<ID3D11Texture2D> captureTexture;
    ComRef<ID3D11ShaderResourceView> imageView;
    ComRef<ID3D11ShaderResourceView> overlayView;
    HWND window = nullptr;
    std::int32_t backWidth = 0;
    std::int32_t backHeight = 0;
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    std::int32_t shaderWidth = 0; // the image size the pixel stage was compiled for
    std::int32_t shaderHeight = 0;
    // Not cleared by release(), so it counts across device re-creations.
    std::uint64_t presentCount = 0;

    // Also works on a partly built or already empty state: the context is tested and each
    // reference ignores null.
    void release() {
        if (context) {
            // Unbinds everything, so the context no longer holds references to the objects
            // released below, and submits the commands still queued.
            context->ClearState();
            context->Flush();
        }
        overlayView.release();
        imageView.release();
        captureTexture.release();
        overlayTexture.release();
        imageTexture.release();
        pixelShader.release();
        vertexShader.release();
        renderTarget.release();
        swapChain.release();
        context.release();
        device.release();
        window = nullptr;
        // Zero sizes make the next present() build the render target view and the textures again
        // for the new device.
        backWidth = backHeight = textureWidth = textureHeight = shaderWidth = shaderHeight = 0;
    }

    // --- device creation --------------------------------------------------------------------
    void create(HWND target, std::int32_t imageWidth, std::int32_t imageHeight) {
        DXGI_SWAP_CHAIN_DESC description{};
        // With 0 × 0 DXGI takes the size from the window. The render target view is not made here:
        // backWidth is still 0, so present() goes on to resizeBackBuffer().
        description.BufferDesc.Width = 0;
        description.BufferDesc.Height = 0;
        // B, G, R, A in memory is what a little-endian 0xAARRGGBB value looks like, so pixels need
        // no conversion.
        description.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        description.SampleDesc.Count = 1;
        description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        description.BufferCount = 1;
        description.OutputWindow = target;
        description.Windowed = TRUE;
        description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        // Tried from the highest down; the 4_0 shader profiles used below run on all three.
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
        // Only a hardware driver is asked for, so a machine without a suitable one fails here
        // instead of rendering in software.
        check(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                            levels, 3, D3D11_SDK_VERSION, &description, swapChain.put(), device.put(),
                                            nullptr, context.put()),
              "GPU initialization");
        // The association must be made on the factory that created the swap chain, so it is
        // fetched from there and not created anew.
        ComRef<IDXGIFactory> factory;
        check(swapChain->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.put())), "DXGI factory");
        // Full-screen switching belongs to the application, not to DXGI's Alt+Enter.
        check(factory->MakeWindowAssociation(target, DXGI_MWA_NO_ALT_ENTER), "window association");
        ComRef<ID3DBlob> vertexCode;
        // The vertex stage does not use the size macros, so one compilation per device is enough,
        // while the pixel stage follows the image size.
        compile("vertex", "vs_4_0", imageWidth, imageHeight, vertexCode);
        check(device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr, vertexShader.put()),
              "vertex shader");
        createPixelShader(imageWidth, imageHeight);
        window = target;
    }

    void createPixelShader(std::int32_t imageWidth, std::int32_t imageHeight) {
        pixelShader.release();
        // Cleared before the steps that can throw: after a failure the sizes differ from the
        // request, and the next present() compiles again instead of drawing without a pixel
        // shader.
        shaderWidth = shaderHeight = 0;
        ComRef<ID3DBlob> pixelCode;
        compile("pixel", "ps_4_0", imageWidth, imageHeight, pixelCode);
        check(device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr, pixelShader.put()),
              "pixel shader");
        shaderWidth = imageWidth;
        shaderHeight = imageHeight;
    }

    void resizeBackBuffer(std::int32_t width, std::int32_t height) {
        // ResizeBuffers fails while a reference to the back buffer is held, so the target is
        // unbound and its view released first.
        context->OMSetRenderTargets(0, nullptr, nullptr);
        renderTarget.release();
        // DXGI_FORMAT_UNKNOWN keeps the format chosen in create().
        check(swapChain->ResizeBuffers(1, static_cast<UINT>(width), static_cast<UINT>(height), DXGI_FORMAT_UNKNOWN, 0), "GPU resize");
        ComRef<ID3D11Texture2D> buffer;
        check(swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(buffer.put())), "GPU back buffer");
        check(device->CreateRenderTargetView(buffer.get(), nullptr, renderTarget.put()), "GPU render target");
        backWidth = width;
        backHeight = height;
    }

    void recreateTextures(std::int32_t width, std::int32_t height) {
        // The previous present() left both views bound; unbinding them lets the old textures
        // really go when their references are released.
        ID3D11ShaderResourceView* none[2] = {nullptr, nullptr};
        context->PSSetShaderResources(0, 2, none);
        imageView.release();
        overlayView.release();
        imageTexture.release();
        overlayTexture.release();
        // Stays 0 until both textures and both views exist, so a failure halfway leads to a full
        // rebuild on the next present().
        textureWidth = textureHeight = 0;
        D3D11_TEXTURE2D_DESC description{};
        description.Width = static_cast<UINT>(width);
        description.Height = static_cast<UINT>(height);
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        description.SampleDesc.Count = 1;
        // Created without initial data, since present() uploads both layers with UpdateSubresource
        // on every frame.
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        check(device->CreateTexture2D(&description, nullptr, imageTexture.put()), "image texture");
        check(device->CreateTexture2D(&description, nullptr, overlayTexture.put()), "overlay texture");
        check(device->CreateShaderResourceView(imageTexture.get(), nullptr, imageView.put()), "image view");
        check(device->CreateShaderResourceView(overlayTexture.get(), nullptr, overlayView.put()), "overlay view");
        textureWidth = width;
        textureHeight = height;
    }

    // Queues a copy on the GPU side only; the wait for its result is left to readCapture().
    void captureBackBuffer() {
        ComRef<ID3D11Texture2D> buffer;
        check(swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(buffer.put())), "capture back buffer");
        D3D11_TEXTURE2D_DESC description{};
        // Starting from the buffer's own description keeps size and format equal, which
        // CopyResource requires. The fields changed below are those a staging texture needs: no
        // bind flags and CPU read access.
        buffer->GetDesc(&description);
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MiscFlags = 0;
        check(device->CreateTexture2D(&description, nullptr, captureTexture.put()), "capture staging texture");
        context->CopyResource(captureTexture.get(), buffer.get());
    }
};

GpuPresenter::GpuPresenter() : impl_(std::make_unique<Impl>()) {}
// The explicit release clears and flushes the context first, which the member destructors alone
// would not do.
GpuPresenter::~GpuPresenter() { impl_->release(); }

std::uint64_t GpuPresenter::presentCount() const { return impl_->presentCount; }

// --- present --------------------------------------------------------------------------------

void GpuPresenter::present(NativeWindow window, std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                           std::int32_t imageWidth, std::int32_t imageHeight, PresentRect destination,
                           std::int32_t backWidth, std::int32_t backHeight, bool capture) {
    // Must come first: the uploads below read imageWidth × imageHeight × 4 bytes from each span
    // without another check.
    checkPresentArguments(image, overlay, imageWidth, imageHeight, backWidth, backHeight);
    Impl& d = *impl_;
    const HWND target = static_cast<HWND>(window);
    // A swap chain belongs to the window it was created for, so another window needs a new device
    // set.
    if (d.device && d.window != target) d.release();
    if (!d.device) {
        try {
            d.create(target, imageWidth, imageHeight);
        } catch (...) {
            d.release(); // a half-made device is never used
            throw;
        }
    }
    // Right after create() the stored back buffer and texture sizes are 0, so the first two steps
    // run; the third does not, because create() has already compiled the pixel stage for this
    // size.
    if (d.backWidth != backWidth || d.backHeight != backHeight) d.resizeBackBuffer(backWidth, backHeight);
    if (d.textureWidth != imageWidth || d.textureHeight != imageHeight) d.recreateTextures(imageWidth, imageHeight);
    if (d.shaderWidth != imageWidth || d.shaderHeight != imageHeight) d.createPixelShader(imageWidth, imageHeight);

    // Bytes per row at four per pixel: 512 pixels give 2048.
    const UINT pitch = static_cast<UINT>(imageWidth) * 4;
    d.context->UpdateSubresource(d.imageTexture.get(), 0, nullptr, image.data(), pitch, 0);
    d.context->UpdateSubresource(d.overlayTexture.get(), 0, nullptr, overlay.data(), pitch, 0);

    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear ignores the viewport and covers the whole back buffer, which blackens the area
    // outside the destination.
    d.context->ClearRenderTargetView(d.renderTarget.get(), black);
    ID3D11RenderTargetView* targets[1] = {d.renderTarget.get()};
    d.context->OMSetRenderTargets(1, targets, nullptr);
    D3D11_VIEWPORT viewport{};
    // The viewport makes uv run from 0 to 1 across exactly the destination, sampled at pixel
    // centres. This matches nearestTexel: at x = 101 of 1024 pixels over 512 texels, 101.5 / 1024
    // × 512 = 50.75 gives texel 50.
    viewport.TopLeftX = static_cast<float>(destination.left);
    viewport.TopLeftY = static_cast<float>(destination.top);
    viewport.Width = static_cast<float>(destination.right - destination.left);
    viewport.Height = static_cast<float>(destination.bottom - destination.top);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    d.context->RSSetViewports(1, &viewport);
    // No vertex buffer is used; the vertex shader derives its corners from the vertex number. Ids
    // 0, 1 and 2 give uv (0,0), (2,0) and (0,2), thus positions (−1,1), (3,1) and (−1,−3): one
    // clockwise triangle that covers the viewport, with the excess clipped.
    d.context->IASetInputLayout(nullptr);
    d.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    d.context->VSSetShader(d.vertexShader.get(), nullptr, 0);
    d.context->PSSetShader(d.pixelShader.get(), nullptr, 0);
    // The order must match the shader's registers: picture in t0, overlay in t1.
    ID3D11ShaderResourceView* views[2] = {d.imageView.get(), d.overlayView.get()};
    d.context->PSSetShaderResources(0, 2, views);
    d.context->Draw(3, 0);

    // Has to precede Present: with the DISCARD swap effect the back buffer's contents are
    // undefined afterwards.
    if (capture) d.captureBackBuffer();
    // Status results that are not failures, such as an occluded window, pass the check and are
    // counted as presents.
    check(d.swapChain->Present(1, 0), "GPU presentation");
    ++d.presentCount;
}

// --- capture --------------------------------------------------------------------------------

CapturedFrame GpuPresenter::readCapture() {
    Impl& d = *impl_;
    // The texture outlives later presents without capture, so this returns the last frame
    // captured, not necessarily the last one shown.
    if (!d.captureTexture) throw std::runtime_error("no GPU frame requested for capture");
    D3D11_TEXTURE2D_DESC description{};
    // The size comes from the texture, as the back buffer may have been resized since the capture.
    d.captureTexture->GetDesc(&description);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Without the do-not-wait flag Map blocks until the GPU has finished the copy.
    check(d.context->Map(d.captureTexture.get(), 0, D3D11_MAP_READ, 0, &mapped), "capture map");
    CapturedFrame frame;
    frame.width = static_cast<std::int32_t>(description.Width);
    frame.height = static_cast<std::int32_t>(description.Height);
    frame.pixels.resize(static_cast<std::size_t>(description.Width) * description.Height);
    // Rows are copied one by one because RowPitch may exceed the pixel bytes: 100 pixels take 400
    // bytes, yet the next row may start at 512.
    for (UINT y = 0; y < description.Height; ++y)
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y) * description.Width,
                    static_cast<const std::uint8_t*>(mapped.pData) + static_cast<std::size_t>(y) * mapped.RowPitch,
                    static_cast<std::size_t>(description.Width) * 4);
    d.context->Unmap(d.captureTexture.get(), 0);
    return frame;
}

// --- reset ----------------------------------------------------------------------------------

void GpuPresenter::reset() { impl_->release(); }

} // namespace vorn

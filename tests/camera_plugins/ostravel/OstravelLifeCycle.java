// The Altair plug-in's whole life cycle in a real JVM, on the stand-in SDK's default cameras.
import static lifecycle.PluginChecks.check;
import static lifecycle.PluginChecks.failures;
import static lifecycle.PluginChecks.nonZero;
import static lifecycle.PluginChecks.passed;

import qx.brennovar.tessaly.AltairCam;

public final class OstravelLifeCycle {
  private static boolean logged(AltairCam cam, String text) {
    for (AltairCam.LogLine line : cam.logLines()) {
      if (line.text.equals(text)) {
        return true;
      }
    }
    return false;
  }

  public static void main(String[] args) throws InterruptedException {
    System.loadLibrary("Ostravel");
    AltairCam cam = new AltairCam();

    check(cam.libCheckLink() == 0, "a camera is reachable");
    check(cam.libNumberCams() == 2, "two default cameras");
    String names = cam.libCamNames();
    check(names.equals("Altair AS1280M!!Altair AS1920C!!"), "camera list, each name followed by !!: " + names);
    check(cam.libGetCameraModel().isEmpty(), "no model before the first open");
    check(!cam.libIsFrameReady(), "no frame reported before acquisition");

    final int colour = 1;
    check(cam.libInitCam(colour) == 0, "the colour camera opens");
    check(logged(cam, "Allocating image buffer"), "the image buffer is made at open");
    check(cam.libGetCameraModel().equals("Altair AS1920C"), "model name of the opened camera");
    check(cam.libGetCameraVendor().equals("Altair"), "vendor");
    check(cam.libIsColorCam(), "colour camera");
    check(cam.libIsUSB3() && cam.libIsUSB3Camera(), "USB3 camera on a USB3 link");
    int width = cam.libGetMaxWidth();
    int height = cam.libGetMaxHeight();
    check(width == 1920 && height == 1080, "maximum size " + width + "x" + height);
    check(Math.abs(cam.libGetTemp() - 18.5f) < 1e-4f, "temperature from tenths: " + cam.libGetTemp());
    check(Math.abs(cam.libGetPixelSize() - 2.9f) < 1e-4f, "pixel size");
    check(cam.libBayerPattern() != -1, "raw format readable");
    check(cam.libIsAvailable(0) && cam.libIsAvailable(1) && cam.libIsAvailable(3), "gain, exposure, white balance");
    check(cam.libGetMin(2) == 20 && cam.libGetMax(2) == 180, "gamma range");
    check(cam.libSetValue(1, 20000) == 0 && cam.libGetValue(1) == 20000, "exposure of 20 ms");
    check(cam.libSetValue(3, 10) == 0 && cam.libGetValue(3) == 10, "white balance red");
    check(cam.libEnableBinning(false) == 0, "binning");

    final int clipW = 640;
    final int clipH = 480;
    check(cam.libSetClip(100, 60, clipW, clipH) == 0, "region");
    check(cam.libGetWidth() == clipW && cam.libGetHeight() == clipH, "region size");
    check(cam.libSetVideoMode(0) == 0, "8-bit samples");

    check(cam.libStartAcquisition() == 0, "acquisition starts");
    long deadline = System.nanoTime() + 5_000_000_000L;
    while (!cam.libIsFrameReady() && System.nanoTime() < deadline) {
      Thread.sleep(2);
    }
    check(cam.libIsFrameReady(), "the SDK's thread reported a frame");

    byte[] frame8 = new byte[clipW * clipH];
    for (int i = 0; i < 4; i++) {
      boolean elements = (i % 2) == 1;
      check(cam.libAcquireSingleFrame(0, frame8, 0, elements) == 0, "8-bit frame " + i + " elements=" + elements);
    }
    check(nonZero(frame8) > frame8.length / 2, "the frame shows the scene");
    check(cam.libAcquireSingleFrame(0, new byte[clipW * clipH - 1], 0, false) == 3, "a short array is refused");
    check(logged(cam, "invalid payload size"), "the refusal is logged");

    check(cam.libSetVideoMode(2) == 0, "16-bit samples");
    byte[] frame16 = new byte[clipW * clipH * 2];
    check(cam.libAcquireSingleFrame(0, frame16, 0, false) == 0, "16-bit frame, critical pin");
    check(cam.libAcquireSingleFrame(0, frame16, 0, true) == 0, "16-bit frame, elements pin");
    int highest = 0;
    for (int i = 0; i < frame16.length; i += 2) {
      highest = Math.max(highest, (frame16[i] & 0xff) | ((frame16[i + 1] & 0xff) << 8));
    }
    check(highest > 255 && highest < 4096, "12-bit samples in 16-bit words: highest " + highest);

    check(cam.libPulseGuide(0, 50) == 0, "guide pulse north");
    check(cam.libStopAcquisition() == 0, "acquisition stops");
    check(logged(cam, "stop capture"), "stop is logged");
    cam.libCloseCam();
    check(cam.libIsFrameReady(), "frame-ready stays set after close");
    check(cam.libAcquireSingleFrame(0, frame16, 0, false) == 3 && logged(cam, "invalid memory"),
        "no frame after close");
    check(cam.libGetErrorDesc().isEmpty(), "no error text");

    System.out.println(passed() + " passed, " + failures().size() + " failed");
    if (!failures().isEmpty()) {
      System.exit(1);
    }
  }
}

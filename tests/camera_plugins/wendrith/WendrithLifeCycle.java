// The whole Wendrith life cycle in a real JVM, on each of the ArenaC stand-in's default cameras.
import static lifecycle.PluginChecks.check;
import static lifecycle.PluginChecks.failures;
import static lifecycle.PluginChecks.shiftBetween;

import qx.brennovar.tessaly.Wendrith;

public class WendrithLifeCycle {
  private static boolean logged(Wendrith w, String text) {
    return w.logLines().contains(text);
  }

  private static void runCamera(Wendrith w, int index, String model, int sensorWidth, int sensorHeight) {
    String cam = model + ": ";
    w.clearLog();
    check(w.libInitCam(index) == 0, cam + "libInitCam");
    check(model.equals(w.libGetCameraModel()) && model.equals(w.libGetCameraUniqueID()), cam + "model name");
    check("Lucid Vision Labs".equals(w.libGetCameraVendor()), cam + "vendor");
    check(!w.libGetCameraFirmwareVersion().isEmpty(), cam + "firmware " + w.libGetCameraFirmwareVersion());
    check("".equals(w.libGetErrorDesc()), cam + "error text");
    check(!w.libIsColorCam() && w.libBayerPattern() == 4, cam + "handled as mono");
    check(!w.libIsUSB3() && !w.libIsUSB3Camera(), cam + "USB3 flags");
    check(w.libGetPixelSize() == 0.0f && w.libGetElectronsPerADU() == 0.0f, cam + "no pixel data");
    check(w.libGetTemp() > 20.0f && w.libGetTemp() < 60.0f, cam + "temperature " + w.libGetTemp());
    check(w.libGetMaxWidth() == sensorWidth && w.libGetMaxHeight() == sensorHeight, cam + "full sensor");
    check(logged(w, "Bayer pattern None 4"), cam + "open logged");
    check(w.libGetMaxBinning() == 2, cam + "max binning");
    check(w.libSetBinning(2) == 0 && w.libGetMaxWidth() == sensorWidth / 2, cam + "binning 2 halves the width");
    check(w.libSetBinning(1) == 0 && w.libGetMaxWidth() == sensorWidth, cam + "binning 1");
    w.libShowDialog();
    w.libPulseGuide(0, 10);

    // Properties with their ranges.
    check(w.libIsAvailable(0) && w.libGetMin(0) == 0 && w.libGetMax(0) == 4800, cam + "gain range");
    check(w.libSetValue(0, 1250) == 0 && w.libGetValue(0) == 1250, cam + "gain round trip");
    check(w.libGetMin(1) == 1000 && w.libGetMax(1) == 10000000, cam + "exposure range");
    check(w.libSetValue(1, 5000) == 0 && w.libGetValue(1) == 5000, cam + "exposure round trip");
    check(w.libGetValue(2) == 100 && w.libSetValue(2, 150) == 0 && w.libGetValue(2) == 150, cam + "gamma");
    check(w.libSetValue(5, 40) == 0 && w.libGetValue(5) == 40, cam + "black level");
    check(w.libIsAvailable(6) && !w.libIsAvailable(7) && w.libSetValue(6, 1) == 3, cam + "id 6 is refused");
    for (int id = 0; id <= 5; ++id) {
      check(w.libGetMin(id) <= w.libGetValue(id) && w.libGetValue(id) <= w.libGetMax(id), cam + "property " + id);
    }

    // Region, 8-bit frames, the scene drifting.
    int width = 256;
    int height = 192;
    check(w.libSetClip(64, 32, width, height, false) == 0, cam + "libSetClip");
    check(w.libGetWidth() == width && w.libGetHeight() == height, cam + "region size");
    check(w.libSetVideoMode(0) == 0, cam + "8-bit mode");
    check(w.libStartAcquisition() == 0, cam + "libStartAcquisition");
    byte[] first = new byte[width * height];
    byte[] frame = new byte[width * height];
    check(w.libAcquireSingleFrame(null, first, 0, false) == 0, cam + "first frame");
    boolean allFrames = true;
    for (int i = 0; i < 30; ++i) {
      allFrames &= w.libAcquireSingleFrame(null, frame, 0, (i & 1) == 1) == 0;
    }
    check(allFrames, cam + "30 frames, both pinning forms");
    int[] shift = shiftBetween(first, frame, width, height, 8, 1);
    check(shift[0] != 0 || shift[1] != 0, cam + "the scene drifted by " + shift[0] + "," + shift[1]);
    check(w.libGetLostFrames() == 0, cam + "no lost frames");

    // Packed 8-bit samples (mode7), then 16-bit samples.
    check(w.libSetClip(64, 32, width, height, true) == 0, cam + "mode7 on");
    check(logged(w, "ArenaSetImageFormat: Pixel Format set to 'Mono10p'"), cam + "Mono10p chosen");
    check(w.libAcquireSingleFrame(null, frame, 0, false) == 0, cam + "Mono10p frame unpacked");
    check(w.libSetClip(64, 32, width, height, false) == 0, cam + "mode7 off");
    check(w.libSetVideoMode(2) == 0, cam + "16-bit mode");
    byte[] wide = new byte[2 * width * height];
    check(w.libAcquireSingleFrame(null, wide, 0, true) == 0, cam + "16-bit frame");
    boolean highBytes = false;
    for (int i = 1; i < wide.length; i += 2) {
      highBytes |= wide[i] != 0;
    }
    check(highBytes, cam + "16-bit samples carry high bytes");
    w.clearLog();
    check(w.libAcquireSingleFrame(null, frame, 0, false) == 3, cam + "an 8-bit array is too small now");
    check(logged(w, "image capture failed with code: -1016"), cam + "too small logged");

    check(w.libStopAcquisition() == 0, cam + "libStopAcquisition");
    w.libCloseCam();
    check(logged(w, "libCloseCamera:"), cam + "close logged");
  }

  public static void main(String[] args) {
    Wendrith w = new Wendrith();
    w.setEcho(false);
    check(w.libCheckLink() == 0, "a camera is reachable");
    check(w.libNumberCams() == 2, "two cameras");
    check("Polaris-M!!Vega-C".equals(w.libCamNames()), "camera names " + w.libCamNames());
    runCamera(w, 0, "Polaris-M", 1440, 1080);
    runCamera(w, 1, "Vega-C", 2448, 2048);
    check(w.libCheckLink() == 0, "the system opens again after close");
    w.libCloseCam();
    if (!failures().isEmpty()) {
      System.out.println(failures().size() + " checks failed");
      System.exit(1);
    }
    System.out.println("all checks passed");
  }
}

// The FlyCapture2 plug-in's whole life cycle in a real JVM, on the stand-in SDK's default cameras.
import static lifecycle.PluginChecks.check;
import static lifecycle.PluginChecks.failures;
import static lifecycle.PluginChecks.nonZero;
import static lifecycle.PluginChecks.passed;

import java.util.Arrays;
import qx.brennovar.tessaly.Pendrago;

public final class PendragoLifeCycle {
  private static boolean logged(Pendrago cam, String text) {
    for (Pendrago.LogLine line : cam.logLines()) {
      if (line.text.equals(text)) {
        return true;
      }
    }
    return false;
  }

  public static void main(String[] args) {
    System.loadLibrary("Pendrago");
    Pendrago cam = new Pendrago();

    check(cam.libCheckLink() == 0, "a camera is reachable");
    check(cam.libNumberCams() == 3, "three default cameras");
    String names = cam.libCamNames();
    check(names.equals("Chameleon3 CM3-U3-13S2M!!Grasshopper3 GS3-U3-23S6C!!Blackfly BFLY-PGE-23S6C!!"),
        "camera list, each name followed by !!: " + names);

    // The mono USB3 camera through Format7.
    check(cam.libInitCam(0) == 0, "the mono camera opens");
    check(logged(cam, "fmt7ImageSettings: 0, 0, 1288, 964"), "full-size Format7 settings at open");
    check(cam.libGetCameraModel().equals("Chameleon3 CM3-U3-13S2M"), "model");
    check(cam.libGetCameraVendor().equals("FLIR"), "vendor");
    check(cam.libGetCameraUniqueID().equals("17120001"), "serial number");
    check(!cam.libGetCCDInfo().isEmpty() && !cam.libGetCameraFirmwareVersion().isEmpty(), "sensor and firmware");
    check(!cam.libIsColorCam() && !cam.libIsGigE() && !cam.libIsFlea3(), "mono, not GigE, no sick Flea3");
    check(cam.libGetMaxWidth() == 1288 && cam.libGetMaxHeight() == 964, "maximum size");
    check(cam.libImageHStep() == 8 && cam.libOffsetHStep() == 2, "steps");
    check(cam.libSupportsMode(1) && !cam.libSupportsMode(7), "Format7 modes");

    check(cam.libIsAvailable(0) && cam.libGetMin(0) == 0 && cam.libGetMax(0) == 480, "gain range");
    check(cam.libSetValue(0, 100) == 0 && cam.libGetValue(0) == 100, "gain set");
    check(cam.libIsAbsSupported(1) && cam.libGetAbsMax(1) > cam.libGetAbsMin(1), "shutter in milliseconds");
    check(cam.libSetAbsValue(1, 5.0f) == 0 && Math.abs(cam.libGetAbsValue(1) - 5.0f) < 1e-3f, "shutter 5 ms");
    check(cam.libIsAutoSupported(0) && !cam.libIsAutoEnabled(0), "gain is manual");
    check(Math.abs(cam.libGetAbsValue(8) - 26.25f) < 0.01f, "temperature " + cam.libGetAbsValue(8));
    check(!cam.libIsAvailable(5), "a mono camera has no white balance");
    check(cam.libSetValue(0, 100000) == 3, "a gain beyond the range is refused");
    check(!cam.libIsEnabled(13), "register feature 13 starts off");
    cam.libSetEnabled(13, true);
    check(cam.libIsEnabled(13) && logged(cam, "writing register 0x80"), "register feature 13 on");

    final int w = 640;
    final int h = 480;
    check(cam.libSetClip(64, 32, w, h) == 0 && cam.libGetWidth() == w && cam.libGetHeight() == h, "region");
    check(cam.libGetCurrentPacketSize() > 0 && cam.libGetPacketSizeRecommended() > 0, "packet sizes");
    check(cam.libSetVideoMode(0) == 0, "8-bit samples");
    check(cam.libStartAcquisition() == 0, "acquisition starts");
    byte[] first = new byte[w * h];
    byte[] frame = new byte[w * h];
    check(cam.libAcquireSingleFrame(0, first, 0, false) == 0, "first 8-bit frame");
    for (int i = 0; i < 30; i++) {
      check(cam.libAcquireSingleFrame(0, frame, 0, (i % 2) == 1) == 0, "8-bit frame " + i);
    }
    check(nonZero(frame) > frame.length / 2, "the frame shows the scene");
    check(!Arrays.equals(first, frame), "the scene drifts from frame to frame");
    cam.libSetPacketSizeMode(0);
    check(cam.libSetClip(0, 0, w, h) == 0, "a region changed during acquisition, packet size searched");
    check(cam.libAcquireSingleFrame(0, frame, 0, false) == 0, "frames keep coming after the change");
    cam.libSetPacketSizeMode(100);
    check(cam.libAcquireSingleFrame(0, new byte[w * h + 1], 0, false) == 3, "a longer array is refused");
    check(cam.libGetLostFrames() == 1, "and counted as lost");

    check(cam.libSetVideoMode(2) == 0, "16-bit samples");
    cam.libToggleY16Endianess(true);
    byte[] frame16 = new byte[w * h * 2];
    check(cam.libAcquireSingleFrame(0, frame16, 0, false) == 0, "16-bit frame");
    int highest = 0;
    boolean lowNibbleClear = true;
    for (int i = 0; i < frame16.length; i += 2) {
      int word = (frame16[i] & 0xff) | ((frame16[i + 1] & 0xff) << 8);
      highest = Math.max(highest, word);
      lowNibbleClear &= (word & 0xF) == 0;
    }
    check(highest > 4096 && lowNibbleClear, "12-bit samples at the top of little-endian words: " + highest);

    check(cam.libSupportsTrigger(), "a software trigger");
    cam.libSetTriggerDelay(30);
    check(cam.libEnableTriggerMode(true) == 0, "trigger mode on");
    long start = System.nanoTime();
    check(cam.libAcquireSingleFrame(0, frame16, 0, false) == 0, "a triggered frame");
    check(System.nanoTime() - start >= 29_000_000L, "the trigger delay is waited");
    check(cam.libEnableTriggerMode(false) == 0, "trigger mode off");

    check(cam.libStopAcquisition() == 0, "acquisition stops");
    check(cam.libAcquireSingleFrame(0, frame16, 0, false) == 3 && cam.libGetLostFrames() == 2,
        "no frame after the stop");
    cam.libCloseCam();

    // The GigE colour camera with binning.
    cam.clearLog();
    check(cam.libInitCam(2) == 0, "the GigE camera opens");
    check(logged(cam, "interface is GigE") && cam.libIsGigE() && cam.libIsColorCam(), "GigE colour camera");
    check(cam.libGetPacketSizeRecommended() == 0 && cam.libGetCurrentPacketSize() == 0, "no GigE packet sizes");
    check(cam.libGetValue(11) > 0 && cam.libGetValue(5) > 0, "white balance blue and red");
    check(cam.libEnableBinning(true) == 0, "binning");
    check(cam.libIsBinningEnabled() && cam.libGetMode() == 1, "mode 1 in use");
    int bw = cam.libGetMaxWidth();
    int bh = cam.libGetMaxHeight();
    check(bw == 960 && bh == 600, "binned maximum " + bw + "x" + bh);
    check(cam.libSetClip(0, 0, bw, bh) == 0 && cam.libSetVideoMode(0) == 0, "binned region, 8-bit");
    check(cam.libStartAcquisition() == 0, "GigE acquisition starts");
    byte[] binned = new byte[bw * bh];
    check(cam.libAcquireSingleFrame(0, binned, 0, false) == 0 && nonZero(binned) > binned.length / 2,
        "a binned Bayer frame");
    check(cam.libStopAcquisition() == 0, "GigE acquisition stops");
    cam.libCloseCam();

    check(cam.libInitCam(9) == 1, "no camera at index 9");
    check(cam.libGetErrorDesc().equals("No camera at this index.") && cam.libGetErrorLine() > 0
        && cam.libGetErrorFilename().equals("flycapture2.cpp") && cam.libGetErrorCause().equals("Ok."),
        "the error details: " + cam.libGetErrorDesc());
    cam.libShowDialog();

    System.out.println(passed() + " passed, " + failures().size() + " failed");
    if (!failures().isEmpty()) {
      System.exit(1);
    }
  }
}

// Host stand-in of the LUCID camera class: its native methods and the log lines it receives.
package qx.brennovar.tessaly;

import java.util.ArrayList;
import java.util.List;

public class Wendrith {
  static {
    System.loadLibrary("Wendrith_x64");
  }

  private final List<String> logLines = new ArrayList<>();
  private boolean echo = true;

  /** The lines logged so far, oldest first. */
  public List<String> logLines() {
    return logLines;
  }

  public void clearLog() {
    logLines.clear();
  }

  /** Whether each line is also printed as it arrives. */
  public void setEcho(boolean on) {
    echo = on;
  }

  public void logFromNative(String text) {
    logLines.add(text);
    if (echo) {
      System.out.println("[Wendrith] " + text.replace("\n", "\\n"));
    }
  }

  public native int libCheckLink();

  public native int libNumberCams();

  public native String libCamNames();

  public native int libInitCam(int index);

  public native void libCloseCam();

  public native int libStartAcquisition();

  public native int libStopAcquisition();

  /** The first and third arguments carry nothing the plug-in reads. */
  public native int libAcquireSingleFrame(Object unused1, byte[] frame, int unused3, boolean useArrayElements);

  public native int libGetLostFrames();

  public native int libSetClip(int x, int y, int width, int height, boolean mode7);

  public native int libGetWidth();

  public native int libGetHeight();

  public native int libGetMaxWidth();

  public native int libGetMaxHeight();

  public native int libSetBinning(int binning);

  public native int libGetMaxBinning();

  public native int libSetVideoMode(int mode);

  public native boolean libIsColorCam();

  public native int libBayerPattern();

  public native boolean libIsAvailable(int propertyId);

  public native int libGetValue(int propertyId);

  public native int libGetMin(int propertyId);

  public native int libGetMax(int propertyId);

  public native int libSetValue(int propertyId, int value);

  public native String libGetCameraVendor();

  public native String libGetCameraModel();

  public native String libGetCameraFirmwareVersion();

  public native String libGetCameraUniqueID();

  public native String libGetErrorDesc();

  public native float libGetTemp();

  public native float libGetPixelSize();

  public native float libGetElectronsPerADU();

  public native boolean libIsUSB3();

  public native boolean libIsUSB3Camera();

  public native void libPulseGuide(int direction, int durationMs);

  public native void libShowDialog();
}

// A drop-down list drawn flat in one colour with a thin border and the arrow,
// without the style's raised, shaded button.
#pragma once

#include <QColor>
#include <QComboBox>

class TFlatComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit TFlatComboBox(const QColor& background, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor background_;
};
